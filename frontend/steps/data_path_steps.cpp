#include "data_path_steps.h"

#include "adv_chirp_steps.h"
#include "mmwl_function_table.h"
#include "profile_chirp_frame_steps.h"

#include <global_settings.h>
#include <mmwave_config_parser.h>

#include <cstdio>

namespace {

// About 77 GHz at 53.6441803 Hz a unit.
constexpr std::uint32_t kContModeStartFreqConst = 0x558E4BBC;
constexpr std::uint16_t kContModeSampleRate = 9000;
const char* const kSeparator = "======================================================================";

DataPathConfig dataPathConfig(DeviceMap map)
{
    DataPathConfig dataPath{};
    readDataPathConfig(dataPath);
    std::printf("Device map %u : Calling rlDeviceSetDataPathConfig with HSI Interface[%d] Selected \n\n", map,
                dataPath.intfSel);
    return dataPath;
}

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
    cont.startFreqConst = kContModeStartFreqConst;
    cont.digOutSampleRate = kContModeSampleRate;
    readContModeConfig(cont);
    std::printf("Device map %u : Calling setContMode with\n digOutSampleRate[%d]\nstartFreqConst[%d]\n"
                "txOutPowerBackoffCode[%d]\nRXGain[%d]\n\n",
                map, cont.digOutSampleRate, cont.startFreqConst, cont.txOutPowerBackoffCode, cont.rxGain);
    return cont;
}

std::int32_t fmcwConfig(DeviceMap map)
{
    std::puts("======================FMCW Configuration======================");
    const std::int32_t profile = MMWL_profileConfig(map);
    if (profile != 0) {
        std::printf("Device map %u : Profile Configuration failed with error code %d \n\n", map, profile);
        return -1;
    }
    std::printf("Device map %u : Profile Configuration success\n\n", map);
    if (gGlobalSettings.LinkAdvChirpTest != 0) {
        const std::int32_t adv = MMWL_advChirpConfig(map);
        if (adv != 0) {
            std::printf("Device map %u : Advanced Chirp Configuration failed with error %d \n\n", map, adv);
            return -1;
        }
        std::printf("Device map %u : Advanced Chirp Configuration success\n\n", map);
        return 0;
    }
    const std::int32_t chirps = MMWL_chirpTableConfig(map);
    if (chirps != 0) {
        std::printf("Device map %u : Chirp Configuration failed with error %d \n\n", map, chirps);
        return -1;
    }
    std::printf("Device map %u : Chirp Configuration success\n\n", map);
    return 0;
}

std::int32_t dataPathAndFmcw(DeviceMap map)
{
    std::puts("==================Data Path(LVDS/CSI2) Configuration==================");
    DataPathConfig dataPath = dataPathConfig(map);
    const std::int32_t path = fanOutRecord(MmwlCall::DeviceSetDataPathConfig, map, &dataPath);
    if (path != 0) {
        std::printf("Device map %u : Data Path Configuration failed with error %d \n\n", map, path);
        return -1;
    }
    std::printf("Device map %u : Data Path Configuration successful\n\n", map);
    const std::int32_t clock = MMWL_hsiClockSetup(map);
    if (clock != 0) {
        std::printf("Device map %u : CSI2/LVDS Clock Configuration failed with error %d \n\n", map, clock);
        return -1;
    }
    std::printf("Device map %u : CSI2/LVDS Clock Configuration success\n\n", map);
    if (MMWL_csi2LaneConfigReport(map) != 0) {
        std::printf("Device map %u : CSI2/LVDS Lane Config failed with error %d \n\n", map, -1);
        return -1;
    }
    std::printf("Device map %u : CSI2/LVDS Lane Configuration success\n\n", map);
    return fmcwConfig(map);
}

}  // namespace

std::int32_t MMWL_dataPathAndFmcwConfig(DeviceMap map)
{
    if (gGlobalSettings.LinkContModeTest == 0 && dataPathAndFmcw(map) != 0) {
        return -1;
    }
    std::puts(kSeparator);
    if (gGlobalSettings.LinkContModeTest != 1) {
        return 0;
    }
    // Configured only: nothing enables the continuous wave.
    ContModeConfig cont = contModeConfig(map);
    const std::int32_t result = fanOutRecord(MmwlCall::SetContModeConfig, map, &cont);
    if (result != 0) {
        std::printf("Device map %u : Continuous mode Config failed with error code %d \n\n", map, result);
        return -1;
    }
    std::printf("Device map %u : Continuous mode Config successful\n\n", map);
    return 0;
}

std::int32_t MMWL_hsiClockSetup(DeviceMap map)
{
    DataPathClockConfig clock = dataPathClockConfig(map);
    const std::int32_t rate = fanOutRecord(MmwlCall::DeviceSetDataPathClkConfig, map, &clock);
    if (rate != 0) {
        std::printf("Device map %u : LvdsClkConfig failed with error code %d\n\n", map, rate);
        return -1;
    }
    std::printf("Device map %u : MMWL_hsiDataRateConfig success\n\n", map);
    HsiClockConfig hsi = hsiClockConfig(map);
    const std::int32_t set = fanOutRecord(MmwlCall::DeviceSetHsiClk, map, &hsi);
    if (set != 0) {
        std::printf("Device map %u : MMWL_setHsiClock failed with error code %d\n\n", map, set);
        return -1;
    }
    std::printf("Device map %u : MMWL_setHsiClock success\n\n", map);
    return 0;
}

std::int32_t MMWL_dataPathConfig(DeviceMap map)
{
    DataPathConfig dataPath = dataPathConfig(map);
    return fanOutRecord(MmwlCall::DeviceSetDataPathConfig, map, &dataPath);
}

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

std::int32_t MMWL_csi2LaneConfig(DeviceMap map)
{
    Csi2LaneConfig lanes{};
    readCsi2LaneConfig(lanes);
    return fanOutRecord(MmwlCall::DeviceSetCsi2Config, map, &lanes);
}

std::int32_t MMWL_csi2LaneConfigReport(DeviceMap map)
{
    const std::int32_t result = MMWL_csi2LaneConfig(map);
    if (result != 0) {
        std::printf("Device map %u : CSI2LaneConfig failed with error code %d\n\n", map, result);
        return -1;
    }
    std::printf("Device map %u : CSI2LaneConfig success\n\n", map);
    return 0;
}

std::int32_t MMWL_contModeConfig(DeviceMap map)
{
    ContModeConfig cont = contModeConfig(map);
    return fanOutRecord(MmwlCall::SetContModeConfig, map, &cont);
}
