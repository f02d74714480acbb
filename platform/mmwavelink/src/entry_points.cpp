#include "command_transfer.h"

#include <mmwavelink/mmwl_api.h>
#include <mmwavelink/mmwl_errors.h>

#include <cstring>

namespace {

constexpr LinkVersion kLibraryVersion = {1, 0, 0, 0};

}  // namespace

std::int32_t rlSetAdcOutConfig(DeviceMap map, AdcOutConfig* data)
{
    return setRecord(map, mmwl::Command::SetAdcOutConfig, 0, data, sizeof *data);
}

std::int32_t rlSetLowPowerModeConfig(DeviceMap map, LowPowerConfig* data)
{
    return setRecord(map, mmwl::Command::SetLowPowerModeConfig, 0, data, sizeof *data);
}

std::int32_t rlSetChannelConfig(DeviceMap map, ChannelConfig* data)
{
    return setRecord(map, mmwl::Command::SetChannelConfig, 0, data, sizeof *data);
}

std::int32_t rlSetBpmChirpConfig(DeviceMap map, void* data)
{
    return setRecord(map, mmwl::Command::SetBpmChirpConfig, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlCalibrationDataRestoreConfig(DeviceMap map, CalibrationDataRecord* data)
{
    return setRecord(map, mmwl::Command::CalibrationDataRestoreConfig, 0, data, sizeof *data);
}

std::int32_t rlSetFrameConfig(DeviceMap map, FrameConfig* data)
{
    return setRecord(map, mmwl::Command::SetFrameConfig, 0, data, sizeof *data);
}

std::int32_t rlSetAdvChirpConfig(DeviceMap map, AdvChirpConfig* data)
{
    return setRecord(map, mmwl::Command::SetAdvChirpConfig, 0, data, sizeof *data);
}

std::int32_t rlSetAdvFrameConfig(DeviceMap map, AdvFrameConfig* data)
{
    return setRecord(map, mmwl::Command::SetAdvFrameConfig, 0, data, sizeof *data);
}

std::int32_t rlRfDynamicPowerSave(DeviceMap map, void* data)
{
    return setRecord(map, mmwl::Command::RfDynamicPowerSave, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlRfDfeRxStatisticsReport(DeviceMap map, void* data)
{
    return getRecord(map, mmwl::Command::RfDfeRxStatisticsReport, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlSetContModeConfig(DeviceMap map, ContModeConfig* data)
{
    return setRecord(map, mmwl::Command::SetContModeConfig, 0, data, sizeof *data);
}

std::int32_t rlEnableContMode(DeviceMap map, void* data)
{
    return setRecord(map, mmwl::Command::EnableContMode, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlDeviceSetDataFmtConfig(DeviceMap map, DataFormatConfig* data)
{
    return setRecord(map, mmwl::Command::DeviceSetDataFmtConfig, 0, data, sizeof *data);
}

std::int32_t rlDeviceSetDataPathConfig(DeviceMap map, DataPathConfig* data)
{
    return setRecord(map, mmwl::Command::DeviceSetDataPathConfig, 0, data, sizeof *data);
}

std::int32_t rlDeviceSetMiscConfig(DeviceMap map, DeviceMiscConfig* data)
{
    return setRecord(map, mmwl::Command::DeviceSetMiscConfig, 0, data, sizeof *data);
}

std::int32_t rlDeviceSetLaneConfig(DeviceMap map, void* data)
{
    return setRecord(map, mmwl::Command::DeviceSetLaneConfig, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlDeviceSetDataPathClkConfig(DeviceMap map, DataPathClockConfig* data)
{
    return setRecord(map, mmwl::Command::DeviceSetDataPathClkConfig, 0, data, sizeof *data);
}

std::int32_t rlDeviceSetLvdsLaneConfig(DeviceMap map, void* data)
{
    return setRecord(map, mmwl::Command::DeviceSetLvdsLaneConfig, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlDeviceSetContStreamingModeConfig(DeviceMap map, void* data)
{
    return setRecord(map, mmwl::Command::DeviceSetContStreamingModeConfig, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlDeviceSetCsi2Config(DeviceMap map, Csi2LaneConfig* data)
{
    return setRecord(map, mmwl::Command::DeviceSetCsi2Config, 0, data, sizeof *data);
}

std::int32_t rlDeviceSetHsiClk(DeviceMap map, HsiClockConfig* data)
{
    return setRecord(map, mmwl::Command::DeviceSetHsiClk, 0, data, sizeof *data);
}

std::int32_t rlRfSetLdoBypassConfig(DeviceMap map, LdoBypassConfig* data)
{
    return setRecord(map, mmwl::Command::RfSetLdoBypassConfig, 0, data, sizeof *data);
}

std::int32_t rlSetGpAdcConfig(DeviceMap map, GpAdcConfig* data)
{
    return setRecord(map, mmwl::Command::SetGpAdcConfig, 0, data, sizeof *data);
}

std::int32_t rlRfSetDeviceCfg(DeviceMap map, RfDeviceConfig* data)
{
    return setRecord(map, mmwl::Command::RfSetDeviceCfg, 0, data, sizeof *data);
}

std::int32_t rlRfSetPALoopbackConfig(DeviceMap map, void* data)
{
    return setRecord(map, mmwl::Command::RfSetPALoopbackConfig, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlRfSetPSLoopbackConfig(DeviceMap map, void* data)
{
    return setRecord(map, mmwl::Command::RfSetPSLoopbackConfig, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlRfSetIFLoopbackConfig(DeviceMap map, void* data)
{
    return setRecord(map, mmwl::Command::RfSetIFLoopbackConfig, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlRfSetProgFiltCoeffRam(DeviceMap map, ProgFilterCoeffRam* data)
{
    return setRecord(map, mmwl::Command::RfSetProgFiltCoeffRam, 0, data, sizeof *data);
}

std::int32_t rlRfSetProgFiltConfig(DeviceMap map, ProgFilterConfig* data)
{
    return setRecord(map, mmwl::Command::RfSetProgFiltConfig, 0, data, sizeof *data);
}

std::int32_t rlRfSetMiscConfig(DeviceMap map, RfMiscConfig* data)
{
    return setRecord(map, mmwl::Command::RfSetMiscConfig, 0, data, sizeof *data);
}

std::int32_t rlRfSetCalMonTimeUnitConfig(DeviceMap map, void* data)
{
    return setRecord(map, mmwl::Command::RfSetCalMonTimeUnitConfig, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlRfSetCalMonFreqLimitConfig(DeviceMap map, void* data)
{
    return setRecord(map, mmwl::Command::RfSetCalMonFreqLimitConfig, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlRfInitCalibConfig(DeviceMap map, RfInitCalibConfig* data)
{
    return setRecord(map, mmwl::Command::RfInitCalibConfig, 0, data, sizeof *data);
}

std::int32_t rlRfRunTimeCalibConfig(DeviceMap map, void* data)
{
    return setRecord(map, mmwl::Command::RfRunTimeCalibConfig, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlSetMsg14Sb0(DeviceMap map, void* data)
{
    return setRecord(map, mmwl::Command::SetMsg14Sb0, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlCalibrationDataStoreConfig(DeviceMap map, CalibrationDataRecord* data)
{
    return getRecord(map, mmwl::Command::CalibrationDataStoreConfig, 0, data, sizeof *data);
}

std::int32_t rlDeviceSetTestPatternConfig(DeviceMap map, void* data)
{
    return setRecord(map, mmwl::Command::DeviceSetTestPatternConfig, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlSetMsg4Sb10(DeviceMap map, void* data)
{
    return setRecord(map, mmwl::Command::SetMsg4Sb10, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlSetMsg14Sb4(DeviceMap map, void* data)
{
    return setRecord(map, mmwl::Command::SetMsg14Sb4, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlSetMsg8Sb11(DeviceMap map, void* data)
{
    return setRecord(map, mmwl::Command::SetMsg8Sb11, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlRfTxPhShiftMonConfig(DeviceMap map, void* data)
{
    return setRecord(map, mmwl::Command::RfTxPhShiftMonConfig, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlSetMsg14Sb31(DeviceMap map, void* data)
{
    return setRecord(map, mmwl::Command::SetMsg14Sb31, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlSetMsg14Sb27(DeviceMap map, void* data)
{
    return setRecord(map, mmwl::Command::SetMsg14Sb27, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlSetMsg14Sb28(DeviceMap map, void* data)
{
    return setRecord(map, mmwl::Command::SetMsg14Sb28, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlSetMsg8Sb13(DeviceMap map, void* data)
{
    return setRecord(map, mmwl::Command::SetMsg8Sb13, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlSetMsg14Sb2(DeviceMap map, void* data)
{
    return setRecord(map, mmwl::Command::SetMsg14Sb2, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlDeviceLatentFaultTests(DeviceMap map, void* data)
{
    return setRecord(map, mmwl::Command::DeviceLatentFaultTests, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlDeviceEnablePeriodicTests(DeviceMap map, void* data)
{
    return setRecord(map, mmwl::Command::DeviceEnablePeriodicTests, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlSetMsg8Sb14(DeviceMap map, void* data)
{
    return setRecord(map, mmwl::Command::SetMsg8Sb14, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlSetMsg8Sb19(DeviceMap map, void* data)
{
    return setRecord(map, mmwl::Command::SetMsg8Sb19, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlDeviceMcuClkConfig(DeviceMap map, void* data)
{
    return setRecord(map, mmwl::Command::DeviceMcuClkConfig, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlPhShiftCalibrationDataRestoreConfig(DeviceMap map, PhShiftCalibrationRecord* data)
{
    return setRecord(map, mmwl::Command::PhShiftCalibrationDataRestoreConfig, 0, data, sizeof *data);
}

std::int32_t rlSetMsg8Sb18(DeviceMap map, void* data)
{
    return setRecord(map, mmwl::Command::SetMsg8Sb18, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlDevicePmicClkConfig(DeviceMap map, void* data)
{
    return setRecord(map, mmwl::Command::DevicePmicClkConfig, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlDynamicChirpEnable(DeviceMap map, DynChirpEnable* data)
{
    return setRecord(map, mmwl::Command::DynamicChirpEnable, 0, data, sizeof *data);
}

std::int32_t rlSetMsg14Sb13(DeviceMap map, void* data)
{
    return setRecord(map, mmwl::Command::SetMsg14Sb13, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlSetMsg14Sb3(DeviceMap map, void* data)
{
    return setRecord(map, mmwl::Command::SetMsg14Sb3, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlSetMsg14Sb18(DeviceMap map, void* data)
{
    return setRecord(map, mmwl::Command::SetMsg14Sb18, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlSetMsg14Sb24(DeviceMap map, void* data)
{
    return setRecord(map, mmwl::Command::SetMsg14Sb24, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlSetMsg14Sb23(DeviceMap map, void* data)
{
    return setRecord(map, mmwl::Command::SetMsg14Sb23, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlSetMsg14Sb22(DeviceMap map, void* data)
{
    return setRecord(map, mmwl::Command::SetMsg14Sb22, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlRfTxIntAnaSignalsMonConfig(DeviceMap map, void* data)
{
    return setRecord(map, mmwl::Command::RfTxIntAnaSignalsMonConfig, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlSetMsg14Sb26(DeviceMap map, void* data)
{
    return setRecord(map, mmwl::Command::SetMsg14Sb26, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlSetMsg14Sb25(DeviceMap map, void* data)
{
    return setRecord(map, mmwl::Command::SetMsg14Sb25, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlSetMsg14Sb17(DeviceMap map, void* data)
{
    return setRecord(map, mmwl::Command::SetMsg14Sb17, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlRfTxPowrMonConfig(DeviceMap map, void* data)
{
    return setRecord(map, mmwl::Command::RfTxPowrMonConfig, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlSetMsg14Sb5(DeviceMap map, void* data)
{
    return setRecord(map, mmwl::Command::SetMsg14Sb5, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlSetMsg14Sb29(DeviceMap map, void* data)
{
    return setRecord(map, mmwl::Command::SetMsg14Sb29, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlSetMsg14Sb6(DeviceMap map, void* data)
{
    return setRecord(map, mmwl::Command::SetMsg14Sb6, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlSetMsg14Sb1(DeviceMap map, void* data)
{
    return setRecord(map, mmwl::Command::SetMsg14Sb1, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlRfTxBallbreakMonConfig(DeviceMap map, void* data)
{
    return setRecord(map, mmwl::Command::RfTxBallbreakMonConfig, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlPhShiftCalibrationDataStoreConfig(DeviceMap map, PhShiftCalibrationRecord* data)
{
    return getRecord(map, mmwl::Command::PhShiftCalibrationDataStoreConfig, 0, data, sizeof *data);
}

std::int32_t rlGetMsg17Sb0(DeviceMap map, void* data)
{
    return getRecord(map, mmwl::Command::GetMsg17Sb0, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlGetMsg519Sb0(DeviceMap map, void* data)
{
    return getRecord(map, mmwl::Command::GetMsg519Sb0, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlGetAdvFrameConfig(DeviceMap map, AdvFrameConfig* data)
{
    return getRecord(map, mmwl::Command::GetAdvFrameConfig, 0, data, sizeof *data);
}

std::int32_t rlSetTestSourceConfig(DeviceMap map, void* data)
{
    return setRecord(map, mmwl::Command::SetTestSourceConfig, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlTestSourceEnable(DeviceMap map, void* data)
{
    return setRecord(map, mmwl::Command::TestSourceEnable, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlMonTypeTrigConfig(DeviceMap map, void* data)
{
    return setRecord(map, mmwl::Command::MonTypeTrigConfig, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlApllSynthBwConfig(DeviceMap map, ApllSynthBwConfig* data)
{
    return setRecord(map, mmwl::Command::ApllSynthBwConfig, 0, data, sizeof *data);
}

std::int32_t rlDeviceSetDebugSigEnableConfig(DeviceMap map, void* data)
{
    return setRecord(map, mmwl::Command::DeviceSetDebugSigEnableConfig, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlDeviceSetHsiDelayDummyConfig(DeviceMap map, void* data)
{
    return setRecord(map, mmwl::Command::DeviceSetHsiDelayDummyConfig, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlSetAdvChirpLUTConfig(DeviceMap map, void* data)
{
    return setRecord(map, mmwl::Command::SetAdvChirpLUTConfig, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlFrameStartStop(DeviceMap map, FrameStartStop* data)
{
    return setRecord(map, mmwl::Command::FrameStartStop, 0, data, sizeof *data);
}

std::int32_t rlGetMsg17Sb4(DeviceMap map, void* data)
{
    return getRecord(map, mmwl::Command::GetMsg17Sb4, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlSetAdvChirpDynLUTAddrOffConfig(DeviceMap map, void* data)
{
    return setRecord(map, mmwl::Command::SetAdvChirpDynLUTAddrOffConfig, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlRfGetTemperatureReport(DeviceMap map, void* data)
{
    return getRecord(map, mmwl::Command::RfGetTemperatureReport, 0, data, kOpaqueRecordBytes);
}

std::int32_t rlDeviceGetVersion(DeviceMap map, DeviceVersion* data)
{
    // The chip answers for its two firmwares; the library adds its own version.
    const std::int32_t result =
        getRecord(map, mmwl::Command::DeviceGetVersion, 0, data, offsetof(DeviceVersion, mmwavelink));
    if (data != nullptr) {
        data->mmwavelink = kLibraryVersion;
    }
    return result;
}

std::int32_t rlGetMsg17Sb3(DeviceMap map, DieId* data)
{
    return getRecord(map, mmwl::Command::GetDieId, 0, data, sizeof *data);
}

std::int32_t rlDeviceRfStart(DeviceMap map)
{
    return setRecord(map, mmwl::Command::DeviceRfStart, 0, nullptr, 0);
}

std::int32_t rlRfInit(DeviceMap map)
{
    return setRecord(map, mmwl::Command::RfInit, 0, nullptr, 0);
}

std::int32_t rlSensorStart(DeviceMap map)
{
    return setRecord(map, mmwl::Command::SensorStart, 0, nullptr, 0);
}

std::int32_t rlSensorStop(DeviceMap map)
{
    return setRecord(map, mmwl::Command::SensorStop, 0, nullptr, 0);
}

std::int32_t rlSetProfileConfig(DeviceMap map, std::uint16_t count, ProfileConfig* data)
{
    return setRecord(map, mmwl::Command::SetProfileConfig, count, data, count * sizeof *data);
}

std::int32_t rlSetChirpConfig(DeviceMap map, std::uint16_t count, ChirpConfig* data)
{
    return setRecord(map, mmwl::Command::SetChirpConfig, count, data, count * sizeof *data);
}

std::int32_t rlRfSetPhaseShiftConfig(DeviceMap map, std::uint16_t count, PhaseShiftConfig* data)
{
    return setRecord(map, mmwl::Command::RfSetPhaseShiftConfig, count, data, count * sizeof *data);
}

std::int32_t rlDeviceFileDownload(DeviceMap map, FileDownloadChunk* chunk, std::uint16_t remainingChunks)
{
    if (chunk == nullptr || chunk->chunkLen == 0 || chunk->chunkLen > kFileDownloadChunkBytes) {
        return kMmwlErrInvalidInput;
    }
    return setRecord(map, mmwl::Command::DeviceFileDownload, remainingChunks, chunk, sizeof *chunk);
}

std::int32_t rlDynamicChirpConfig(DeviceMap map, std::uint16_t count, DynChirpConfig** data)
{
    if (data == nullptr) {
        return kMmwlErrInvalidInput;
    }
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::int32_t result = setRecord(map, mmwl::Command::DynamicChirpConfig, i, data[i], sizeof **data);
        if (result != kMmwlOk) {
            return result;
        }
    }
    return kMmwlOk;
}

std::int32_t rlSetMsg8Sb16Multi(DeviceMap map, std::uint16_t count, void* data)
{
    return setRecord(map, mmwl::Command::SetMsg8Sb16Multi, count, data, count * std::size_t{kOpaqueRecordBytes});
}

std::int32_t rlGetProfileConfig(DeviceMap map, std::uint16_t profileId, ProfileConfig* data)
{
    return getRecord(map, mmwl::Command::GetProfileConfig, profileId, data, sizeof *data);
}

std::int32_t rlGetChirpConfig(DeviceMap map, std::uint16_t first, std::uint16_t last, ChirpConfig* data)
{
    if (last < first) {
        return kMmwlErrInvalidInput;
    }
    return getRecord(map, mmwl::Command::GetChirpConfig, first, data, (last - first + 1u) * sizeof *data);
}

std::int32_t rlSetMultiAdvChirpLUTConfig(DeviceMap map, AdvChirpLutLoad* load, std::uint8_t* data)
{
    if (load == nullptr || load->numBytes > kAdvChirpLutBytes) {
        return kMmwlErrInvalidInput;
    }
    return setRecord(map, mmwl::Command::SetAdvChirpLUTConfig, load->lutAddressOffset, data, load->numBytes);
}

std::int32_t rlDevSetFillLUTBuff(const AdvChirpLutFillParams* params, const std::uint8_t* entries,
                                 std::uint8_t* lutBuffer, std::uint16_t* bytesUsed)
{
    if (params == nullptr || entries == nullptr || lutBuffer == nullptr || bytesUsed == nullptr) {
        return kMmwlErrInvalidInput;
    }
    // Start frequency, idle time and ADC start time are 16-bit entries, the others single bytes.
    const unsigned index = params->chirpParamIndex;
    const std::size_t width = (index == 1 || index == 3 || index == 4) ? 2 : 1;
    const std::size_t bytes = params->inputSize * width;
    const std::size_t padded = (bytes + 3) & ~std::size_t{3};
    if (params->lutGlobalOffset + padded > kAdvChirpLutBytes) {
        return kMmwlErrInvalidInput;
    }
    std::memcpy(lutBuffer, entries, bytes);
    std::memset(lutBuffer + bytes, 0, padded - bytes);
    *bytesUsed = static_cast<std::uint16_t>(padded);
    return kMmwlOk;
}
