#pragma once
// The dsp_server application: command-line options, configuration, and the run of one
// RadarProcessor over live frames or recorded raw files.

#include "gpu/capture_device.h"

#include <Poco/Util/OptionSet.h>
#include <Poco/Util/ServerApplication.h>

#include <string>
#include <vector>

class RadarServer : public Poco::Util::ServerApplication {
public:
    // open_capture_device opens the capture devices of live V4L2 capture.
    explicit RadarServer(CaptureDeviceFactory open_capture_device = openV4l2Device)
        : openCaptureDevice(std::move(open_capture_device))
    {}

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
    void handleFlagOption(const std::string& name, const std::string& value);
    void defineProperty(const std::string& definition);
    void logCommandLine(const std::vector<std::string>& args);

    CaptureDeviceFactory openCaptureDevice;
    bool helpRequested = false;
    // Why a default configuration file beside the executable was refused; empty when none was.
    std::string defaultConfigurationProblem;
};
