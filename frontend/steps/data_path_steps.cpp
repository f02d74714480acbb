/*
 * Sets up the data output of the chips in a map and then their profile and chirps, or, for the
 * continuous mode test, sends the continuous mode record instead. The data path, clock and
 * continuous mode records come from helpers that clear the record, let the configuration reader
 * fill it and print what is about to be sent. MMWL_dataPathAndFmcwConfig chains the steps and
 * stops at the first failure. The combined steps reduce a failure to -1, while the functions for a
 * single record return the code of the send itself.
 */
#include "steps/data_path_steps.h"

#include "chip_client/frontend_state.h"
#include "chip_client/mmwl_function_table.h"
#include "reported_step.h"
#include "steps/adv_chirp_steps.h"
#include "steps/profile_chirp_frame_steps.h"

#include "config/mmwave_config_parser.h"

#include <cstdio>

namespace {

// About 77 GHz at 53.6441803 Hz a unit.
constexpr std::uint32_t kContModeStartFreqConst = 0x558E4BBC;
constexpr std::uint16_t kContModeSampleRate = 9000;
const char* const kSeparator = "======================================================================";

// The record starts cleared, so a field the reader does not set goes out as zero. The call stands
// among the arguments of the send, so its message is printed before anything is sent.
DataPathConfig dataPathConfig(DeviceMap map)
{
    DataPathConfig dataPath{};
    readDataPathConfig(dataPath);
    std::printf("Device map %u : Calling rlDeviceSetDataPathConfig with HSI Interface[%d] Selected \n\n", map,
                dataPath.intfSel);
    return dataPath;
}

// Reads the configuration anew on each call, as the other record helpers do; nothing is kept
// between steps.
DataPathClockConfig dataPathClockConfig(DeviceMap map)
{
    DataPathClockConfig clock{};
    readDataPathClockConfig(clock);
    std::printf("Device map %u : Calling rlDeviceSetDataPathClkConfig with HSI Data Rate[%d] Selected \n\n", map,
                clock.dataRate);
    return clock;
}

HsiClockConfig hsiClockConfig(DeviceMap map)
{
    HsiClockConfig hsi{};
    readHsiClockConfig(hsi);
    std::printf("Device map %u : Calling rlDeviceSetHsiClk with HSI Clock[%d] \n\n", map, hsi.hsiClk);
    return hsi;
}

ContModeConfig contModeConfig(DeviceMap map)
{
    ContModeConfig cont{};
    // The start frequency and the sample rate are set before the reader runs, so a value the
    // reader writes replaces them. After the reader they would override the configuration.
    cont.startFreqConst = kContModeStartFreqConst;
    cont.digOutSampleRate = kContModeSampleRate;
    readContModeConfig(cont);
    std::printf(
        "Device map %u : Calling setContMode with\n digOutSampleRate[%d]\nstartFreqConst[%d]\n"
        "txOutPowerBackoffCode[%d]\nRXGain[%d]\n\n",
        map, cont.digOutSampleRate, cont.startFreqConst, cont.txOutPowerBackoffCode, cont.rxGain);
    return cont;
}

// A chirp names its profile by id, so the profile goes first, and a failure there leaves the
// chirps unsent.
std::int32_t fmcwConfig(DeviceMap map)
{
    std::puts("======================FMCW Configuration======================");
    if (!reported(
            map, [map] { return MMWL_profileConfig(map); }, "Device map %u : Profile Configuration success\n\n",
            "Device map %u : Profile Configuration failed with error code %d \n\n")) {
        return -1;
    }
    // The two kinds of chirp configuration exclude each other: a nonzero LinkAdvChirpTest takes
    // the advanced chirps, zero the chirp table.
    const bool chirps =
        frontendState().cascade.settings.LinkAdvChirpTest != 0
            ? reported(
                  map, [map] { return MMWL_advChirpConfig(map); },
                  "Device map %u : Advanced Chirp Configuration success\n\n",
                  "Device map %u : Advanced Chirp Configuration failed with error %d \n\n")
            : reported(
                  map, [map] { return MMWL_chirpTableConfig(map); }, "Device map %u : Chirp Configuration success\n\n",
                  "Device map %u : Chirp Configuration failed with error %d \n\n");
    return chirps ? 0 : -1;
}

std::int32_t dataPathAndFmcw(DeviceMap map)
{
    std::puts("==================Data Path(LVDS/CSI2) Configuration==================");
    // The && chain fixes the order data path, clocks, lanes, and a failed step keeps the later
    // ones from being sent. The clock and lane steps report their own calls first and return only
    // 0 or -1, so the detailed code is in their inner message, not in the one given here.
    const bool configured =
        sendReported(MmwlCall::DeviceSetDataPathConfig, map, dataPathConfig(map),
                     "Device map %u : Data Path Configuration successful\n\n",
                     "Device map %u : Data Path Configuration failed with error %d \n\n") &&
        reported(
            map, [map] { return MMWL_hsiClockSetup(map); }, "Device map %u : CSI2/LVDS Clock Configuration success\n\n",
            "Device map %u : CSI2/LVDS Clock Configuration failed with error %d \n\n") &&
        reported(
            map, [map] { return MMWL_csi2LaneConfigReport(map); },
            "Device map %u : CSI2/LVDS Lane Configuration success\n\n",
            "Device map %u : CSI2/LVDS Lane Config failed with error %d \n\n");
    // The profile and chirps are configured only once the whole output link has been accepted.
    return configured ? fmcwConfig(map) : -1;
}

}  // namespace

// LinkContModeTest picks the branch: 0 runs the data path and FMCW steps, 1 sends only the
// continuous mode record, and another value sends nothing and returns 0.
std::int32_t MMWL_dataPathAndFmcwConfig(DeviceMap map)
{
    const GlobalSettings& settings = frontendState().cascade.settings;
    if (settings.LinkContModeTest == 0 && dataPathAndFmcw(map) != 0) {
        return -1;
    }
    std::puts(kSeparator);
    // A successful run with the value 0 also ends here.
    if (settings.LinkContModeTest != 1) {
        return 0;
    }
    // Configured only: nothing enables the continuous wave.
    return sendReported(MmwlCall::SetContModeConfig, map, contModeConfig(map),
                        "Device map %u : Continuous mode Config successful\n\n",
                        "Device map %u : Continuous mode Config failed with error code %d \n\n")
               ? 0
               : -1;
}

// Sends two records, data rate and then HSI clock, and returns 0 only if both succeed.
std::int32_t MMWL_hsiClockSetup(DeviceMap map)
{
    // The HSI clock record is read, and its call printed, only once the data rate is set.
    const bool set = sendReported(MmwlCall::DeviceSetDataPathClkConfig, map, dataPathClockConfig(map),
                                  "Device map %u : MMWL_hsiDataRateConfig success\n\n",
                                  "Device map %u : LvdsClkConfig failed with error code %d\n\n") &&
                     sendReported(MmwlCall::DeviceSetHsiClk, map, hsiClockConfig(map),
                                  "Device map %u : MMWL_setHsiClock success\n\n",
                                  "Device map %u : MMWL_setHsiClock failed with error code %d\n\n");
    return set ? 0 : -1;
}

// Sends the record without reporting the outcome; the caller has to check the returned code.
std::int32_t MMWL_dataPathConfig(DeviceMap map)
{
    DataPathConfig dataPath = dataPathConfig(map);
    return fanOutRecord(MmwlCall::DeviceSetDataPathConfig, map, &dataPath);
}

// Sends the data rate alone. To get the effect of MMWL_hsiClockSetup, a caller has to follow it
// with MMWL_setHsiClock.
std::int32_t MMWL_hsiDataRateConfig(DeviceMap map)
{
    DataPathClockConfig clock = dataPathClockConfig(map);
    return fanOutRecord(MmwlCall::DeviceSetDataPathClkConfig, map, &clock);
}

std::int32_t MMWL_setHsiClock(DeviceMap map)
{
    HsiClockConfig hsi = hsiClockConfig(map);
    return fanOutRecord(MmwlCall::DeviceSetHsiClk, map, &hsi);
}

// Prints nothing before the send, unlike the other functions for a single record.
std::int32_t MMWL_csi2LaneConfig(DeviceMap map)
{
    Csi2LaneConfig lanes{};
    readCsi2LaneConfig(lanes);
    return fanOutRecord(MmwlCall::DeviceSetCsi2Config, map, &lanes);
}

// Wraps MMWL_csi2LaneConfig with a printed outcome and turns its code into 0 or -1.
std::int32_t MMWL_csi2LaneConfigReport(DeviceMap map)
{
    return reported(
               map, [map] { return MMWL_csi2LaneConfig(map); }, "Device map %u : CSI2LaneConfig success\n\n",
               "Device map %u : CSI2LaneConfig failed with error code %d\n\n")
               ? 0
               : -1;
}

// Sends the same record as the continuous mode branch of MMWL_dataPathAndFmcwConfig, whatever
// LinkContModeTest says.
std::int32_t MMWL_contModeConfig(DeviceMap map)
{
    ContModeConfig cont = contModeConfig(map);
    return fanOutRecord(MmwlCall::SetContModeConfig, map, &cont);
}
