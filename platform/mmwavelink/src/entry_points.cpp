#include "command_transfer.h"

#include <mmwavelink/mmwl_api.h>
#include <mmwavelink/mmwl_errors.h>

#include <cstddef>
#include <cstring>
#include <type_traits>

namespace {

constexpr LinkVersion kLibraryVersion = {1, 0, 0, 0};

// A record's length on the link: its type's size, or the fixed length of a record the library passes on
// without knowing its layout.
template <typename Record>
constexpr std::size_t recordBytes()
{
    if constexpr (std::is_void_v<Record>) {
        return kOpaqueRecordBytes;
    } else {
        return sizeof(Record);
    }
}

}  // namespace

// The entry points that send one whole record to every chip of the map, or read one from each: a name,
// the transfer, the command and the record's type (void for a record of unknown layout).
#define RECORD_ENTRY_POINT(transfer, name, command, Record)                           \
    std::int32_t name(DeviceMap map, Record* data)                                    \
    {                                                                                 \
        return transfer(map, mmwl::Command::command, 0, data, recordBytes<Record>()); \
    }

RECORD_ENTRY_POINT(setRecord, rlSetAdcOutConfig, SetAdcOutConfig, AdcOutConfig)
RECORD_ENTRY_POINT(setRecord, rlSetLowPowerModeConfig, SetLowPowerModeConfig, LowPowerConfig)
RECORD_ENTRY_POINT(setRecord, rlSetChannelConfig, SetChannelConfig, ChannelConfig)
RECORD_ENTRY_POINT(setRecord, rlSetBpmChirpConfig, SetBpmChirpConfig, void)
RECORD_ENTRY_POINT(setRecord, rlCalibrationDataRestoreConfig, CalibrationDataRestoreConfig, CalibrationDataRecord)
RECORD_ENTRY_POINT(setRecord, rlSetFrameConfig, SetFrameConfig, FrameConfig)
RECORD_ENTRY_POINT(setRecord, rlSetAdvChirpConfig, SetAdvChirpConfig, AdvChirpConfig)
RECORD_ENTRY_POINT(setRecord, rlSetAdvFrameConfig, SetAdvFrameConfig, AdvFrameConfig)
RECORD_ENTRY_POINT(setRecord, rlRfDynamicPowerSave, RfDynamicPowerSave, void)
RECORD_ENTRY_POINT(getRecord, rlRfDfeRxStatisticsReport, RfDfeRxStatisticsReport, void)
RECORD_ENTRY_POINT(setRecord, rlSetContModeConfig, SetContModeConfig, ContModeConfig)
RECORD_ENTRY_POINT(setRecord, rlEnableContMode, EnableContMode, void)
RECORD_ENTRY_POINT(setRecord, rlDeviceSetDataFmtConfig, DeviceSetDataFmtConfig, DataFormatConfig)
RECORD_ENTRY_POINT(setRecord, rlDeviceSetDataPathConfig, DeviceSetDataPathConfig, DataPathConfig)
RECORD_ENTRY_POINT(setRecord, rlDeviceSetMiscConfig, DeviceSetMiscConfig, DeviceMiscConfig)
RECORD_ENTRY_POINT(setRecord, rlDeviceSetLaneConfig, DeviceSetLaneConfig, void)
RECORD_ENTRY_POINT(setRecord, rlDeviceSetDataPathClkConfig, DeviceSetDataPathClkConfig, DataPathClockConfig)
RECORD_ENTRY_POINT(setRecord, rlDeviceSetLvdsLaneConfig, DeviceSetLvdsLaneConfig, void)
RECORD_ENTRY_POINT(setRecord, rlDeviceSetContStreamingModeConfig, DeviceSetContStreamingModeConfig, void)
RECORD_ENTRY_POINT(setRecord, rlDeviceSetCsi2Config, DeviceSetCsi2Config, Csi2LaneConfig)
RECORD_ENTRY_POINT(setRecord, rlDeviceSetHsiClk, DeviceSetHsiClk, HsiClockConfig)
RECORD_ENTRY_POINT(setRecord, rlRfSetLdoBypassConfig, RfSetLdoBypassConfig, LdoBypassConfig)
RECORD_ENTRY_POINT(setRecord, rlSetGpAdcConfig, SetGpAdcConfig, GpAdcConfig)
RECORD_ENTRY_POINT(setRecord, rlRfSetDeviceCfg, RfSetDeviceCfg, RfDeviceConfig)
RECORD_ENTRY_POINT(setRecord, rlRfSetPALoopbackConfig, RfSetPALoopbackConfig, void)
RECORD_ENTRY_POINT(setRecord, rlRfSetPSLoopbackConfig, RfSetPSLoopbackConfig, void)
RECORD_ENTRY_POINT(setRecord, rlRfSetIFLoopbackConfig, RfSetIFLoopbackConfig, void)
RECORD_ENTRY_POINT(setRecord, rlRfSetProgFiltCoeffRam, RfSetProgFiltCoeffRam, ProgFilterCoeffRam)
RECORD_ENTRY_POINT(setRecord, rlRfSetProgFiltConfig, RfSetProgFiltConfig, ProgFilterConfig)
RECORD_ENTRY_POINT(setRecord, rlRfSetMiscConfig, RfSetMiscConfig, RfMiscConfig)
RECORD_ENTRY_POINT(setRecord, rlRfSetCalMonTimeUnitConfig, RfSetCalMonTimeUnitConfig, void)
RECORD_ENTRY_POINT(setRecord, rlRfSetCalMonFreqLimitConfig, RfSetCalMonFreqLimitConfig, void)
RECORD_ENTRY_POINT(setRecord, rlRfInitCalibConfig, RfInitCalibConfig, RfInitCalibConfig)
RECORD_ENTRY_POINT(setRecord, rlRfRunTimeCalibConfig, RfRunTimeCalibConfig, void)
RECORD_ENTRY_POINT(setRecord, rlSetMsg14Sb0, SetMsg14Sb0, void)
RECORD_ENTRY_POINT(getRecord, rlCalibrationDataStoreConfig, CalibrationDataStoreConfig, CalibrationDataRecord)
RECORD_ENTRY_POINT(setRecord, rlDeviceSetTestPatternConfig, DeviceSetTestPatternConfig, void)
RECORD_ENTRY_POINT(setRecord, rlSetMsg4Sb10, SetMsg4Sb10, void)
RECORD_ENTRY_POINT(setRecord, rlSetMsg14Sb4, SetMsg14Sb4, void)
RECORD_ENTRY_POINT(setRecord, rlSetMsg8Sb11, SetMsg8Sb11, void)
RECORD_ENTRY_POINT(setRecord, rlRfTxPhShiftMonConfig, RfTxPhShiftMonConfig, void)
RECORD_ENTRY_POINT(setRecord, rlSetMsg14Sb31, SetMsg14Sb31, void)
RECORD_ENTRY_POINT(setRecord, rlSetMsg14Sb27, SetMsg14Sb27, void)
RECORD_ENTRY_POINT(setRecord, rlSetMsg14Sb28, SetMsg14Sb28, void)
RECORD_ENTRY_POINT(setRecord, rlSetMsg8Sb13, SetMsg8Sb13, void)
RECORD_ENTRY_POINT(setRecord, rlSetMsg14Sb2, SetMsg14Sb2, void)
RECORD_ENTRY_POINT(setRecord, rlDeviceLatentFaultTests, DeviceLatentFaultTests, void)
RECORD_ENTRY_POINT(setRecord, rlDeviceEnablePeriodicTests, DeviceEnablePeriodicTests, void)
RECORD_ENTRY_POINT(setRecord, rlSetMsg8Sb14, SetMsg8Sb14, void)
RECORD_ENTRY_POINT(setRecord, rlSetMsg8Sb19, SetMsg8Sb19, void)
RECORD_ENTRY_POINT(setRecord, rlDeviceMcuClkConfig, DeviceMcuClkConfig, void)
RECORD_ENTRY_POINT(setRecord, rlPhShiftCalibrationDataRestoreConfig, PhShiftCalibrationDataRestoreConfig,
                   PhShiftCalibrationRecord)
RECORD_ENTRY_POINT(setRecord, rlSetMsg8Sb18, SetMsg8Sb18, void)
RECORD_ENTRY_POINT(setRecord, rlDevicePmicClkConfig, DevicePmicClkConfig, void)
RECORD_ENTRY_POINT(setRecord, rlDynamicChirpEnable, DynamicChirpEnable, DynChirpEnable)
RECORD_ENTRY_POINT(setRecord, rlSetMsg14Sb13, SetMsg14Sb13, void)
RECORD_ENTRY_POINT(setRecord, rlSetMsg14Sb3, SetMsg14Sb3, void)
RECORD_ENTRY_POINT(setRecord, rlSetMsg14Sb18, SetMsg14Sb18, void)
RECORD_ENTRY_POINT(setRecord, rlSetMsg14Sb24, SetMsg14Sb24, void)
RECORD_ENTRY_POINT(setRecord, rlSetMsg14Sb23, SetMsg14Sb23, void)
RECORD_ENTRY_POINT(setRecord, rlSetMsg14Sb22, SetMsg14Sb22, void)
RECORD_ENTRY_POINT(setRecord, rlRfTxIntAnaSignalsMonConfig, RfTxIntAnaSignalsMonConfig, void)
RECORD_ENTRY_POINT(setRecord, rlSetMsg14Sb26, SetMsg14Sb26, void)
RECORD_ENTRY_POINT(setRecord, rlSetMsg14Sb25, SetMsg14Sb25, void)
RECORD_ENTRY_POINT(setRecord, rlSetMsg14Sb17, SetMsg14Sb17, void)
RECORD_ENTRY_POINT(setRecord, rlRfTxPowrMonConfig, RfTxPowrMonConfig, void)
RECORD_ENTRY_POINT(setRecord, rlSetMsg14Sb5, SetMsg14Sb5, void)
RECORD_ENTRY_POINT(setRecord, rlSetMsg14Sb29, SetMsg14Sb29, void)
RECORD_ENTRY_POINT(setRecord, rlSetMsg14Sb6, SetMsg14Sb6, void)
RECORD_ENTRY_POINT(setRecord, rlSetMsg14Sb1, SetMsg14Sb1, void)
RECORD_ENTRY_POINT(setRecord, rlRfTxBallbreakMonConfig, RfTxBallbreakMonConfig, void)
RECORD_ENTRY_POINT(getRecord, rlPhShiftCalibrationDataStoreConfig, PhShiftCalibrationDataStoreConfig,
                   PhShiftCalibrationRecord)
RECORD_ENTRY_POINT(getRecord, rlGetMsg17Sb0, GetMsg17Sb0, void)
RECORD_ENTRY_POINT(getRecord, rlGetMsg519Sb0, GetMsg519Sb0, void)
RECORD_ENTRY_POINT(getRecord, rlGetAdvFrameConfig, GetAdvFrameConfig, AdvFrameConfig)
RECORD_ENTRY_POINT(setRecord, rlSetTestSourceConfig, SetTestSourceConfig, void)
RECORD_ENTRY_POINT(setRecord, rlTestSourceEnable, TestSourceEnable, void)
RECORD_ENTRY_POINT(setRecord, rlMonTypeTrigConfig, MonTypeTrigConfig, void)
RECORD_ENTRY_POINT(setRecord, rlApllSynthBwConfig, ApllSynthBwConfig, ApllSynthBwConfig)
RECORD_ENTRY_POINT(setRecord, rlDeviceSetDebugSigEnableConfig, DeviceSetDebugSigEnableConfig, void)
RECORD_ENTRY_POINT(setRecord, rlDeviceSetHsiDelayDummyConfig, DeviceSetHsiDelayDummyConfig, void)
RECORD_ENTRY_POINT(setRecord, rlSetAdvChirpLUTConfig, SetAdvChirpLUTConfig, void)
RECORD_ENTRY_POINT(setRecord, rlFrameStartStop, FrameStartStop, FrameStartStop)
RECORD_ENTRY_POINT(getRecord, rlGetMsg17Sb4, GetMsg17Sb4, void)
RECORD_ENTRY_POINT(setRecord, rlSetAdvChirpDynLUTAddrOffConfig, SetAdvChirpDynLUTAddrOffConfig, void)
RECORD_ENTRY_POINT(getRecord, rlRfGetTemperatureReport, RfGetTemperatureReport, void)
RECORD_ENTRY_POINT(getRecord, rlGetMsg17Sb3, GetDieId, DieId)

#undef RECORD_ENTRY_POINT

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
