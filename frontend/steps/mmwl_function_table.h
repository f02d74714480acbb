#pragma once

// The table through which the configuration steps call the chip library for
// one chip at a time, and the per-chip fan-out over a device map.

#include <mmwavelink/mmwl_client.h>

#include <cstdint>

using MmwlRecordCall = std::int32_t (*)(DeviceMap map, void* record);
using MmwlMapCall = std::int32_t (*)(DeviceMap map);
using MmwlCountedCall = std::int32_t (*)(DeviceMap map, std::uint16_t count, void* records);

constexpr int kRecordCalls = 88;
constexpr int kMapCalls = 6;
constexpr int kCountedCalls = 7;

// 101 slots in three arrays by argument shape.
struct MmwlFunctionTable {
    MmwlRecordCall record[kRecordCalls];
    MmwlMapCall map[kMapCalls];
    MmwlCountedCall counted[kCountedCalls];
};

extern const MmwlFunctionTable gMmwlFunctionTable;

// A call id: the array in bits 28 to 31, the position in it in bits 0 to 15.
constexpr std::uint32_t kRecordCallArray = 0u << 28;
constexpr std::uint32_t kMapCallArray = 1u << 28;
constexpr std::uint32_t kCountedCallArray = 2u << 28;

enum class MmwlCall : std::uint32_t {
    SetAdcOutConfig = 0,
    SetLowPowerModeConfig = 1,
    SetChannelConfig = 2,
    SetBpmChirpConfig = 3,
    CalibrationDataRestoreConfig = 4,
    SetFrameConfig = 5,
    SetAdvChirpConfig = 6,
    SetAdvFrameConfig = 7,
    RfDynamicPowerSave = 8,
    RfDfeRxStatisticsReport = 9,
    SetContModeConfig = 10,
    EnableContMode = 11,
    DeviceSetDataFmtConfig = 12,
    DeviceSetDataPathConfig = 13,
    DeviceSetMiscConfig = 14,
    DeviceSetLaneConfig = 15,
    DeviceSetDataPathClkConfig = 16,
    DeviceSetLvdsLaneConfig = 17,
    DeviceSetContStreamingModeConfig = 18,
    DeviceSetCsi2Config = 19,
    DeviceSetHsiClk = 20,
    RfSetLdoBypassConfig = 21,
    SetGpAdcConfig = 22,
    RfSetDeviceCfg = 23,
    RfSetPALoopbackConfig = 24,
    RfSetPSLoopbackConfig = 25,
    RfSetIFLoopbackConfig = 26,
    RfSetProgFiltCoeffRam = 27,
    RfSetProgFiltConfig = 28,
    RfSetMiscConfig = 29,
    RfSetCalMonTimeUnitConfig = 30,
    RfSetCalMonFreqLimitConfig = 31,
    RfInitCalibConfig = 32,
    RfRunTimeCalibConfig = 33,
    SetMsg14Sb0 = 34,
    CalibrationDataStoreConfig = 35,
    DeviceSetTestPatternConfig = 36,
    SetMsg4Sb10 = 37,
    SetMsg14Sb4 = 38,
    SetMsg8Sb11 = 39,
    RfTxPhShiftMonConfig = 40,
    SetMsg14Sb31 = 41,
    SetMsg14Sb27 = 42,
    SetMsg14Sb28 = 43,
    SetMsg8Sb13 = 44,
    SetMsg14Sb2 = 45,
    DeviceLatentFaultTests = 46,
    DeviceEnablePeriodicTests = 47,
    SetMsg8Sb14 = 48,
    SetMsg8Sb19 = 49,
    DeviceMcuClkConfig = 50,
    PhShiftCalibrationDataRestoreConfig = 51,
    SetMsg8Sb18 = 52,
    DevicePmicClkConfig = 53,
    DynamicChirpEnable = 54,
    SetMsg14Sb13 = 55,
    SetMsg14Sb3 = 56,
    SetMsg14Sb18 = 57,
    SetMsg14Sb24 = 58,
    SetMsg14Sb23 = 59,
    SetMsg14Sb22 = 60,
    RfTxIntAnaSignalsMonConfig = 61,
    SetMsg14Sb26 = 62,
    SetMsg14Sb25 = 63,
    SetMsg14Sb17 = 64,
    RfTxPowrMonConfig = 65,
    SetMsg14Sb5 = 66,
    SetMsg14Sb29 = 67,
    SetMsg14Sb6 = 68,
    SetMsg14Sb1 = 69,
    RfTxBallbreakMonConfig = 70,
    PhShiftCalibrationDataStoreConfig = 71,
    GetMsg17Sb0 = 72,
    GetMsg519Sb0 = 73,
    GetAdvFrameConfig = 74,
    SetTestSourceConfig = 75,
    TestSourceEnable = 76,
    DeviceGetVersion = 77,
    GetMsg17Sb3 = 78,
    MonTypeTrigConfig = 79,
    ApllSynthBwConfig = 80,
    DeviceSetDebugSigEnableConfig = 81,
    DeviceSetHsiDelayDummyConfig = 82,
    SetAdvChirpLUTConfig = 83,
    FrameStartStop = 84,
    GetMsg17Sb4 = 85,
    SetAdvChirpDynLUTAddrOffConfig = 86,
    RfGetTemperatureReport = 87,
    DeviceAddDevices = kMapCallArray | 0,
    DeviceRemoveDevices = kMapCallArray | 1,
    DeviceRfStart = kMapCallArray | 2,
    RfInit = kMapCallArray | 3,
    SensorStart = kMapCallArray | 4,
    SensorStop = kMapCallArray | 5,
    SetProfileConfig = kCountedCallArray | 0,
    SetChirpConfig = kCountedCallArray | 1,
    RfSetPhaseShiftConfig = kCountedCallArray | 2,
    FileDownloadThunk = kCountedCallArray | 3,
    DynamicChirpConfig = kCountedCallArray | 4,
    SetMsg8Sb16Multi = kCountedCallArray | 5,
    GetProfileConfig = kCountedCallArray | 6,
};

// Calls the table entry once per chip of the map, in increasing chip order,
// with that chip's single map; the result is the OR of the chips' results.
std::int32_t fanOutRecord(MmwlCall call, DeviceMap map, void* record);
std::int32_t fanOutMap(MmwlCall call, DeviceMap map);
std::int32_t fanOutCounted(MmwlCall call, DeviceMap map, std::uint16_t count, void* records);

// The fan-out of any call id; an id outside the three arrays gives -1 per chip.
std::int32_t MMWL_dispatch(std::uint32_t callId, DeviceMap map, void* data, std::uint16_t count);

// Slot of the file download: the chunk with the number of chunks that follow it.
std::int32_t MMWL_fileDownloadThunk(DeviceMap map, std::uint16_t remainingChunks, void* chunk);
