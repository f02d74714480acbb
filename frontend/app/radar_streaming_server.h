#pragma once

#include "operator_signals.h"
#include "platform_choice.h"
#include "sim_fault_setting.h"

#include <Poco/Util/OptionSet.h>
#include <Poco/Util/ServerApplication.h>

#include <string>
#include <vector>

// Command line and checks of frontend_server, then the run sequence.
class RadarStreamingServer : public Poco::Util::ServerApplication {
public:
    // signalTaken: a seam for tests that hold the thread that takes the operator's signals.
    explicit RadarStreamingServer(OperatorSignals::TakenHook signalTaken = nullptr);
    ~RadarStreamingServer() override;

protected:
    void initialize(Poco::Util::Application& self) override;
    void uninitialize() override;
    void reinitialize(Poco::Util::Application& self) override;
    void defineOptions(Poco::Util::OptionSet& options) override;
    int main(const std::vector<std::string>& args) override;

private:
    void handleHelp(const std::string& name, const std::string& value);
    void handleDefine(const std::string& name, const std::string& value);
    void handleConfig(const std::string& name, const std::string& value);
    void handleValueOption(const std::string& name, const std::string& value);

    OperatorSignals::TakenHook signalTaken;
    bool helpRequested;
    // Why a default configuration file beside the executable was refused; empty when none was.
    std::string defaultConfigurationProblem;
    // The board the run sequence puts the platform port on.
    Platform platform;
    // Faults of the simulated chips, read only for the simulated platform.
    kelvaro::sim::CascadeFaults simFaults;
};
