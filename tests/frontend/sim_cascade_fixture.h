/*
 * Runs the port on simulated chips. Constructing the fixture parses the fault text and builds the
 * cascade, SetUp moves into the temporary directory and installs the cascade's board in the port,
 * and TearDown undoes this. The frontend state, the open configuration file, the firmware flag and
 * the working directory are global to the process, so they are reset or restored around each test.
 */
#pragma once

// The platform port on the simulated cascade, in a fresh working directory
// where the calibration, LUT and trace files land, with the sample
// configuration as the base of each test's configuration file.

#include "chip_client/firmware_image.h"
#include "chip_client/frontend_state.h"
#include "config/mmwave_config_file.h"
#include "config/mmwave_config_parser.h"
#include "port/linux_board.h"
#include "port/port_board.h"
#include "port/rls_port.h"
#include "sample_config.h"
#include "sim/cascade/simulated_cascade.h"

#include <mmwavelink/mmwl_api.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

inline kelvaro::sim::CascadeFaults faultsFrom(const std::string& text)
{
    kelvaro::sim::CascadeFaults faults{};
    std::string error;
    EXPECT_TRUE(kelvaro::sim::parseSimFaults(text, faults, error)) << error;
    return faults;
}

// The search goes on one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
inline int occurrences(const std::string& text, const std::string& part)
{
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

inline bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class SimCascadeTest : public testing::Test {
protected:
    explicit SimCascadeTest(const std::string& faults = "") : cascade(faultsFrom(faults)) {}

    void SetUp() override
    {
        resetFrontendState();
        setFirmwarePlaceholderAccepted(true);
        workingDirectory = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
        ASSERT_EQ(rlsUseBoard(cascade.board()), 0);
    }

    void TearDown() override
    {
        // The chips are powered off and the polling thread is stopped while the simulated board is
        // still installed; the Linux board returns before the cascade member is destroyed.
        testing::internal::CaptureStdout();
        rlDevicePowerOff();
        rlsStopIrqPollingThread();
        rlsCloseBoardControl();
        rlsUseBoard(linuxBoard());
        testing::internal::GetCapturedStdout();
        if (isConfigFileOpen()) {
            closeConfigFile();
        }
        setFirmwarePlaceholderAccepted(false);
        std::filesystem::current_path(workingDirectory);
    }

    std::string writeConfig(const Settings& settings, const std::string& name = "mmwave.txt")
    {
        return dir.write(name, sampleConfigWith(settings));
    }

    TempDir dir;
    std::filesystem::path workingDirectory;
    kelvaro::sim::SimulatedCascade cascade;
};
