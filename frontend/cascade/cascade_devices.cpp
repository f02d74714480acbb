/*
 * Brings the chips up and takes them down again, working on the process-wide frontendState.
 * cascadeConfigure reads the settings and derives the device maps, from which the reset, start,
 * frame and power-off steps take their chips, so it has to come before them. cascadeStartDevices
 * sets devicesPowered only after its last step has succeeded, and cascadePowerOffDevices acts only
 * while that flag is set. Most steps stop at the first failure and print what failed.
 */
#include "cascade_shared.h"

#include "config/mmwave_config_file.h"
#include "config/mmwave_config_parser.h"
#include "port/rls_port.h"
#include "steps/data_path_steps.h"
#include "steps/profile_chirp_frame_steps.h"
#include "steps/rf_init_calibration_steps.h"
#include "steps/rf_power_and_static_steps.h"

#include <cstdio>

namespace {

constexpr std::uint32_t kSopModeFunctional = 4;
const char* const kSeparator = "======================================================================";

// Bit 0 of CascadeDeviceMap is the master and bit n is slave n. With 0x0B, slaves 1 and 3 take
// part: slaveEnabled[0] and slaveEnabled[2] become 1, and maps.slaves is slaveMap(1) |
// slaveMap(3). The master bit is not tested here, because both callers refuse a map without it.
void deriveDeviceMaps()
{
    FrontendState::Cascade& cascade = frontendState().cascade;
    CascadeDeviceMaps& maps = cascade.maps;
    // Everything is cleared first, so a second derivation keeps no slave from the one before.
    maps = {};
    for (std::uint8_t& enabled : cascade.slaveEnabled) {
        enabled = 0;
    }
    maps.master = 1;
    maps.all = 1;
    for (int slave = 1; slave <= kSlaveCount; ++slave) {
        if ((cascade.settings.CascadeDeviceMap >> slave) & 1u) {
            cascade.slaveEnabled[slave - 1] = 1;
            maps.slaves = static_cast<DeviceMap>(maps.slaves | slaveMap(slave));
            maps.all = static_cast<DeviceMap>(maps.all | slaveMap(slave));
        }
    }
}

// Each result is a string literal, so the pointer stays valid for as long as the report is kept.
const char* timeSyncWord(int result)
{
    switch (result) {
    case 0:
        return "true";
    case 1:
        return "false";
    default:
        return "error";
    }
}

// A failed master power-up leaves nothing running behind it.
std::int32_t abandonMasterPowerUp(std::int32_t powerUpError)
{
    // If the power-off fails too, its code is returned in place of the power-up error.
    const std::int32_t off = MMWL_powerOff(frontendState().cascade.maps.master);
    if (off != 0) {
        return off;
    }
    rlsStopIrqPollingThread();
    rlsCloseBoardControl();
    closeConfigFile();
    return powerUpError;
}

// Powers the slaves up one at a time in ascending order, then initialises them together in one
// call with the combined map.
std::int32_t startSlaves()
{
    const FrontendState::Cascade& cascade = frontendState().cascade;
    for (int slave = 1; slave <= kSlaveCount; ++slave) {
        if (!cascade.slaveEnabled[slave - 1]) {
            continue;
        }
        const std::int32_t result = MMWL_devicePowerUp(slaveMap(slave));
        if (result != 0) {
            std::printf("ERROR: Could not power up Device %d\n", slave - 1);
            return result;
        }
    }
    // With the master alone the slave map is 0, and there is nothing to initialise.
    if (cascade.maps.slaves != 0) {
        const std::int32_t result = MMWL_deviceInit(cascade.maps.slaves);
        if (result != 0) {
            std::puts("ERROR: DeviceInit1 Failed for Slave devices");
            return result;
        }
    }
    return 0;
}

// The texts are printf formats: failure has to take the map and then the result, success the map
// only. A change to either must keep to those arguments.
template <typename Step>
bool frameConfigOf(Step step, DeviceMap map, const char* failure, const char* success)
{
    const std::int32_t result = step(map);
    if (result != 0) {
        std::printf(failure, map, result);
        return false;
    }
    std::printf(success, map);
    return true;
}

}  // namespace

std::int32_t cascadePowerOnRadar()
{
    std::puts("***OpenGPIO***");
    const std::int32_t opened = rlsOpenGPIO();
    if (opened != 0) {
        std::puts("Could not open GPIO device");
        return opened;
    }
    if (rlsDevicePowerOn() != 0) {
        std::puts("ERROR: Could not power on radar");
        return -1;
    }
    return 0;
}

std::int32_t cascadeConfigure(const std::string& configPath, const std::string& chronyCommand)
{
    if (openConfigFile(configPath) != 0) {
        std::printf("ERROR: Failed to Open configuration file\n");
        return -1;
    }
    FrontendState& state = frontendState();
    ReportParameters& report = state.waveform.report;
    // The path is copied into the state first and the report is filled from that copy, so it does
    // not depend on the caller's string.
    state.cascade.configPath = configPath;
    report.configuration = state.cascade.configPath.c_str();
    std::int32_t estimatedError = 0;
    // The time sync result only goes into the report; a clock that is out of sync, or a failed
    // check, does not stop the configuration.
    report.chrony_pps_sync = timeSyncWord(GnssTimeSyncCheck(estimatedError, chronyCommand));
    std::snprintf(report.chrony_estimated_error_us, sizeof report.chrony_estimated_error_us, "%d", estimatedError);
    readGlobalSettings(state.cascade.settings);
    // A map of slaves alone, such as 0x0E, is refused here, before any device map is derived from
    // it.
    if ((state.cascade.settings.CascadeDeviceMap & 1u) == 0) {
        std::printf("ERROR: Master should be enabled! \n");
        return -1;
    }
    deriveDeviceMaps();
    return 0;
}

// Works from the settings already read and does not open or read the file, so cascadeConfigure
// must have run before.
std::int32_t cascadeBuildDeviceMaps()
{
    if ((frontendState().cascade.settings.CascadeDeviceMap & 1u) == 0) {
        return -2;
    }
    deriveDeviceMaps();
    return 0;
}

std::int32_t cascadeInitialize()
{
    if (rlsInitDeviceContexts() != 0) {
        std::puts("ERROR: Could not initialize RLS internals");
        return -1;
    }
    std::puts("***OpenControlDevices***");
    if (rlsOpenBoardControl() != 0) {
        std::puts("Could not open Board Control Interface");
    }
    // The message names the flashing mode; the chips boot their firmware in mode 4.
    std::puts("Setting SOP lineS SOP 5 for flashing over UART");
    if (rlsSOPControl(kSopModeFunctional) != 0) {
        std::printf("ERROR: Could not set SOP lines! \n");
        return -1;
    }
    return 0;
}

std::int32_t cascadeResetDevices(DeviceMap map)
{
    return MMWL_fullResetDevices(map);
}

// The chips sample the SOP lines as they leave reset, so cascadeInitialize has to set the mode
// before this.
std::int32_t cascadeResetAllDevices()
{
    const std::int32_t result = cascadeResetDevices(frontendState().cascade.maps.all);
    if (result != 0) {
        return result;
    }
    std::puts("Devices reset");
    std::puts("Restarting devices");
    return 0;
}

// The master is powered up and initialised before any slave is touched. Once the slaves are up
// too, the RF, data path and frame steps address the whole cascade.
std::int32_t cascadeStartDevices()
{
    FrontendState::Cascade& cascade = frontendState().cascade;
    const DeviceMap master = cascade.maps.master;
    const std::int32_t poweredUp = MMWL_devicePowerUp(master);
    if (poweredUp != 0) {
        std::puts("ERROR: Could not power up master");
        return abandonMasterPowerUp(poweredUp);
    }
    const std::int32_t initialised = MMWL_deviceInit(master);
    if (initialised != 0) {
        std::puts("ERROR: Could not Initialize Master");
        return initialised;
    }
    const std::int32_t slaves = startSlaves();
    if (slaves != 0) {
        return slaves;
    }

    // From here on the calls go to all the chips in one map; only the frame configuration
    // separates master and slaves again.
    const DeviceMap all = cascade.maps.all;
    if (MMWL_basicAndRfInit(all) != 0) {
        std::puts("ERROR: DeviceInit2 Failed");
        return -1;
    }
    const std::int32_t configured = MMWL_dataPathAndFmcwConfig(all);
    if (configured != 0) {
        std::puts("ERROR: DeviceConfig Failed");
        return configured;
    }
    const std::int32_t framed = cascadeFrameConfigAll();
    if (framed != 0) {
        std::puts("ERROR: FrameConfigAll Failed");
        return framed;
    }
    // Set last, so that cascadePowerOffDevices finds work only after a complete bring-up.
    cascade.devicesPowered = true;
    resetStreamingState();
    return 0;
}

// A non-zero LinkAdvanceFrameTest selects advanced frames for master and slaves alike, so the two
// never get different kinds.
std::int32_t cascadeFrameConfigAll()
{
    const FrontendState::Cascade& cascade = frontendState().cascade;
    const DeviceMap master = cascade.maps.master;
    const DeviceMap slaves = cascade.maps.slaves;
    bool framed;
    if (cascade.settings.LinkAdvanceFrameTest) {
        const char* failure = "Device map %u : Adv Frame Configuration failed with error %d \n\n";
        const char* success = "Device map %u : Adv Frame Configuration success\n\n";
        // The order matters: if the master fails, the slaves are not configured. An empty slave
        // map counts as success.
        framed = frameConfigOf(MMWL_advFrameConfig, master, failure, success) &&
                 (slaves == 0 || frameConfigOf(MMWL_advFrameConfig, slaves, failure, success));
    } else {
        // The letters A and B in the failure texts tell a master failure from a slave failure.
        const char* success = "Device map %u : Frame Configuration success\n\n";
        framed =
            frameConfigOf(MMWL_frameConfig, master, "Device map %u : A Frame Configuration failed with error %d \n\n",
                          success) &&
            (slaves == 0 || frameConfigOf(MMWL_frameConfig, slaves,
                                          "Device map %u : B Frame Configuration failed with error %d \n\n", success));
    }
    if (!framed) {
        return -1;
    }
    std::printf("%s\n\n", kSeparator);
    return 0;
}

std::int32_t cascadePowerOffDevices()
{
    FrontendState::Cascade& cascade = frontendState().cascade;
    // Makes a second call, or one before the chips are up, a harmless success.
    if (!cascade.devicesPowered) {
        return 0;
    }
    // The reverse of the bring-up: the last slave goes first and the master after all of them. A
    // failure returns with devicesPowered still set, so a later call starts again from the last
    // slave.
    for (int slave = kSlaveCount; slave >= 1; --slave) {
        if (cascade.slaveEnabled[slave - 1]) {
            const std::int32_t result = MMWL_powerOff(slaveMap(slave));
            if (result != 0) {
                return result;
            }
        }
    }
    const std::int32_t result = MMWL_powerOff(cascade.maps.master);
    if (result != 0) {
        return result;
    }
    // The file is closed and the flag cleared only once every chip is off.
    closeConfigFile();
    cascade.devicesPowered = false;
    return 0;
}

// Cuts the power of the whole radar, whereas cascadePowerOffDevices switches off the single chips,
// so that one belongs before this.
std::int32_t cascadePowerOffRadar()
{
    rlsCloseBoardControl();
    const std::int32_t result = rlsDevicePowerOff();
    if (result != 0) {
        std::puts("ERROR: Could not power off radar");
        return result;
    }
    rlsStopIrqPollingThread();
    return 0;
}

// Unlike cascadeInitialize, hands the port's result to the caller and leaves the SOP lines alone.
std::int32_t cascadeOpenControlDevices()
{
    std::puts("***OpenControlDevices***");
    const std::int32_t result = rlsOpenBoardControl();
    if (result != 0) {
        std::puts("Could not open Board Control Interface");
    }
    return result;
}

std::int32_t cascadeCloseControlDevices()
{
    rlsStopIrqPollingThread();
    rlsCloseBoardControl();
    return 0;
}

// The board wiring lists line levels for modes 4 and 5 only; the port's result is passed on
// unchanged.
std::int32_t cascadeSetSop(std::uint32_t sopMode)
{
    return rlsSOPControl(sopMode);
}

ReportParameters cascadeGetReportParameters()
{
    return frontendState().waveform.report;
}

// Returns a copy, so maps that a caller keeps do not follow a later derivation.
CascadeDeviceMaps cascadeDeviceMaps()
{
    return frontendState().cascade.maps;
}
