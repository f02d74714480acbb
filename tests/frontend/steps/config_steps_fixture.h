#pragma once

#include "frontend/sim_cascade_fixture.h"

#include "steps/rf_power_and_static_steps.h"

#include <cstdint>
#include <string>

// The simulated cascade powered and its chips brought up as the run sequence
// does before it configures them.
class ConfigStepsTest : public SimCascadeTest {
protected:
    using SimCascadeTest::SimCascadeTest;

    void bringUp(const Settings& settings = {}, DeviceMap all = 0x0F) { bringUpFrom(sampleConfigWith(settings), all); }

    // The same from a configuration file of the given text.
    void bringUpFrom(const std::string& config, DeviceMap all)
    {
        ASSERT_EQ(openConfigFile(dir.write("mmwave.txt", config)), 0);
        readGlobalSettings(frontendState().cascade.settings);
        testing::internal::CaptureStdout();
        bool up = rlsInitDeviceContexts() == 0 && rlsOpenGPIO() == 0 && rlsDevicePowerOn() == 0 &&
                  rlsOpenBoardControl() == 0 && MMWL_devicePowerUp(1) == 0 && MMWL_deviceInit(1) == 0;
        for (DeviceMap slave : {2, 4, 8}) {
            up = up && ((all & slave) == 0 || MMWL_devicePowerUp(slave) == 0);
        }
        up = up && ((all & 0x0E) == 0 || MMWL_deviceInit(static_cast<DeviceMap>(all & 0x0E)) == 0);
        bringUpOutput = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(up) << bringUpOutput;
    }

    // Runs a step with its console output captured.
    template <typename Step>
    std::int32_t run(Step step, std::string& out)
    {
        testing::internal::CaptureStdout();
        const std::int32_t result = step();
        out = testing::internal::GetCapturedStdout();
        return result;
    }

    std::string bringUpOutput;
};
