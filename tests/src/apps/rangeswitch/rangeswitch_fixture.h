#pragma once

#include "mode_change_client.h"
#include "rangeswitch_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

constexpr std::uint16_t service_port = 7770;
// Generous bounds for a loaded machine; they only catch answers that never come.
constexpr std::chrono::milliseconds answer_limit{3000};
constexpr std::chrono::milliseconds exit_limit{3000};

extern const char* const short_group;
extern const char* const medium_group;
extern const char* const long_group;
extern const char* const ultra_long_group;

// Supervisor calls, as the fake supervisorctl records its arguments.
std::string statusCall(const char* group);
std::vector<std::string> statusCallsUntil(const char* running_group);
std::vector<std::string> switchCalls(const char* group);
std::vector<std::string> joined(std::vector<std::string> first, const std::vector<std::string>& second);

// Runs the real program in a private network and mount namespace: port 7770 on its own loopback,
// /etc/kelvaro/ on an overlay, and a fake supervisorctl first on its PATH.
class RangeswitchTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    static void installConfigFiles(const std::vector<std::uint16_t>& modes);
    static void setRunning(const char* group);
    static void setRestartAnswer(int exit_status, const char* delay_seconds);
    // A FIFO where the mode's configuration file belongs.
    static void installFifoAsConfigFile(std::uint16_t mode);
    // The supervisor calls list the descriptors they inherited (ls -l /proc/<pid>/fd).
    static void recordInheritedFds();
    static std::string inheritedFds();

    static std::unique_ptr<RangeswitchProcess> launch();
    // Launches the program and waits until it listens.
    static std::unique_ptr<RangeswitchProcess> start();
    static std::vector<std::string> supervisorCalls();

private:
    static std::unique_ptr<TempDir> scratch_;
    static std::string scratch_dir_;
    static std::string namespace_error_;
};
