/*
 * Calls the chip library one chip at a time through a constant table of function pointers. A call
 * id selects one of three arrays by argument shape and a position in it; the dispatcher splits the
 * device map into single-chip maps, calls the entry for each and ORs the results. Small template
 * thunks give library functions with differently typed records the one signature their array
 * holds, and cast the record back before the call. The order of the table and the numbering of
 * MmwlCall must agree, because only the position ties an id to its function.
 */
#include "mmwl_function_table.h"

#include <mmwavelink/mmwl_api.h>

namespace {

// Has no definition for other signatures, so a library function that fits neither specialisation
// below fails to compile instead of entering the table with a wrong cast.
template <typename Call>
struct RecordOf;

template <typename Record>
struct RecordOf<std::int32_t (*)(DeviceMap, Record*)> {
    using type = Record;
};

template <typename Record>
struct RecordOf<std::int32_t (*)(DeviceMap, std::uint16_t, Record*)> {
    using type = Record;
};

// The table holds one signature per array; these hand the record over with its own type.
template <auto Call>
std::int32_t recordCall(DeviceMap map, void* record)
{
    // The cast restores the type the library function declares. The void pointer has lost that
    // type, so the caller must pass the record that belongs to the call id.
    return Call(map, static_cast<typename RecordOf<decltype(Call)>::type*>(record));
}

template <auto Call>
std::int32_t countedCall(DeviceMap map, std::uint16_t count, void* records)
{
    return Call(map, count, static_cast<typename RecordOf<decltype(Call)>::type*>(records));
}

// A chip is called even when an earlier one has failed. Zero means that every call succeeded or
// that the map names no chip. With several chips a nonzero result can be a mixture, for instance
// -8 | -11 gives -3, so compare it with zero rather than with one error code.
template <typename Invoke>
std::int32_t fanOut(DeviceMap map, Invoke invoke)
{
    std::int32_t results[kMaxChips] = {};
    for (int n = 0; n < kMaxChips; ++n) {
        if ((map >> n) & 1u) {
            results[n] = invoke(static_cast<DeviceMap>(1u << n));
        }
    }
    return results[0] | results[1] | results[2] | results[3];
}

}  // namespace

// A new entry belongs at the end of its array, together with its MmwlCall value and a larger size
// constant. One inserted in the middle would redirect the ids after it to the wrong functions.
const MmwlFunctionTable gMmwlFunctionTable = {
    {
        recordCall<rlSetAdcOutConfig>,
        recordCall<rlSetLowPowerModeConfig>,
        recordCall<rlSetChannelConfig>,
        recordCall<rlSetBpmChirpConfig>,
        recordCall<rlCalibrationDataRestoreConfig>,
        recordCall<rlSetFrameConfig>,
        recordCall<rlSetAdvChirpConfig>,
        recordCall<rlSetAdvFrameConfig>,
        recordCall<rlRfDynamicPowerSave>,
        recordCall<rlRfDfeRxStatisticsReport>,
        recordCall<rlSetContModeConfig>,
        recordCall<rlEnableContMode>,
        recordCall<rlDeviceSetDataFmtConfig>,
        recordCall<rlDeviceSetDataPathConfig>,
        recordCall<rlDeviceSetMiscConfig>,
        recordCall<rlDeviceSetLaneConfig>,
        recordCall<rlDeviceSetDataPathClkConfig>,
        recordCall<rlDeviceSetLvdsLaneConfig>,
        recordCall<rlDeviceSetContStreamingModeConfig>,
        recordCall<rlDeviceSetCsi2Config>,
        recordCall<rlDeviceSetHsiClk>,
        recordCall<rlRfSetLdoBypassConfig>,
        recordCall<rlSetGpAdcConfig>,
        recordCall<rlRfSetDeviceCfg>,
        recordCall<rlRfSetPALoopbackConfig>,
        recordCall<rlRfSetPSLoopbackConfig>,
        recordCall<rlRfSetIFLoopbackConfig>,
        recordCall<rlRfSetProgFiltCoeffRam>,
        recordCall<rlRfSetProgFiltConfig>,
        recordCall<rlRfSetMiscConfig>,
        recordCall<rlRfSetCalMonTimeUnitConfig>,
        recordCall<rlRfSetCalMonFreqLimitConfig>,
        recordCall<rlRfInitCalibConfig>,
        recordCall<rlRfRunTimeCalibConfig>,
        recordCall<rlSetMsg14Sb0>,
        recordCall<rlCalibrationDataStoreConfig>,
        recordCall<rlDeviceSetTestPatternConfig>,
        recordCall<rlSetMsg4Sb10>,
        recordCall<rlSetMsg14Sb4>,
        recordCall<rlSetMsg8Sb11>,
        recordCall<rlRfTxPhShiftMonConfig>,
        recordCall<rlSetMsg14Sb31>,
        recordCall<rlSetMsg14Sb27>,
        recordCall<rlSetMsg14Sb28>,
        recordCall<rlSetMsg8Sb13>,
        recordCall<rlSetMsg14Sb2>,
        recordCall<rlDeviceLatentFaultTests>,
        recordCall<rlDeviceEnablePeriodicTests>,
        recordCall<rlSetMsg8Sb14>,
        recordCall<rlSetMsg8Sb19>,
        recordCall<rlDeviceMcuClkConfig>,
        recordCall<rlPhShiftCalibrationDataRestoreConfig>,
        recordCall<rlSetMsg8Sb18>,
        recordCall<rlDevicePmicClkConfig>,
        recordCall<rlDynamicChirpEnable>,
        recordCall<rlSetMsg14Sb13>,
        recordCall<rlSetMsg14Sb3>,
        recordCall<rlSetMsg14Sb18>,
        recordCall<rlSetMsg14Sb24>,
        recordCall<rlSetMsg14Sb23>,
        recordCall<rlSetMsg14Sb22>,
        recordCall<rlRfTxIntAnaSignalsMonConfig>,
        recordCall<rlSetMsg14Sb26>,
        recordCall<rlSetMsg14Sb25>,
        recordCall<rlSetMsg14Sb17>,
        recordCall<rlRfTxPowrMonConfig>,
        recordCall<rlSetMsg14Sb5>,
        recordCall<rlSetMsg14Sb29>,
        recordCall<rlSetMsg14Sb6>,
        recordCall<rlSetMsg14Sb1>,
        recordCall<rlRfTxBallbreakMonConfig>,
        recordCall<rlPhShiftCalibrationDataStoreConfig>,
        recordCall<rlGetMsg17Sb0>,
        recordCall<rlGetMsg519Sb0>,
        recordCall<rlGetAdvFrameConfig>,
        recordCall<rlSetTestSourceConfig>,
        recordCall<rlTestSourceEnable>,
        recordCall<rlDeviceGetVersion>,
        recordCall<rlGetMsg17Sb3>,
        recordCall<rlMonTypeTrigConfig>,
        recordCall<rlApllSynthBwConfig>,
        recordCall<rlDeviceSetDebugSigEnableConfig>,
        recordCall<rlDeviceSetHsiDelayDummyConfig>,
        recordCall<rlSetAdvChirpLUTConfig>,
        recordCall<rlFrameStartStop>,
        recordCall<rlGetMsg17Sb4>,
        recordCall<rlSetAdvChirpDynLUTAddrOffConfig>,
        recordCall<rlRfGetTemperatureReport>,
    },
    {
        rlDeviceAddDevices,
        rlDeviceRemoveDevices,
        rlDeviceRfStart,
        rlRfInit,
        rlSensorStart,
        rlSensorStop,
    },
    {
        countedCall<rlSetProfileConfig>,
        countedCall<rlSetChirpConfig>,
        countedCall<rlRfSetPhaseShiftConfig>,
        MMWL_fileDownloadThunk,
        countedCall<rlDynamicChirpConfig>,
        countedCall<rlSetMsg8Sb16Multi>,
        countedCall<rlGetProfileConfig>,
    },
};

// The library takes the chunk before the count here, the reverse of the other counted calls, so
// countedCall cannot wrap it.
std::int32_t MMWL_fileDownloadThunk(DeviceMap map, std::uint16_t remainingChunks, void* chunk)
{
    return rlDeviceFileDownload(map, static_cast<FileDownloadChunk*>(chunk), remainingChunks);
}

std::int32_t fanOutRecord(MmwlCall call, DeviceMap map, void* record)
{
    return MMWL_dispatch(static_cast<std::uint32_t>(call), map, record, 0);
}

// Entries of the map array take neither record nor count, so the null pointer and the zero go
// unread as long as the id belongs to that array.
std::int32_t fanOutMap(MmwlCall call, DeviceMap map)
{
    return MMWL_dispatch(static_cast<std::uint32_t>(call), map, nullptr, 0);
}

std::int32_t fanOutCounted(MmwlCall call, DeviceMap map, std::uint16_t count, void* records)
{
    return MMWL_dispatch(static_cast<std::uint32_t>(call), map, records, count);
}

std::int32_t MMWL_dispatch(std::uint32_t callId, DeviceMap map, void* data, std::uint16_t count)
{
    // For example 0x20000003 gives array 2 and position 3, the file download. Bits 16 to 27 are
    // ignored.
    const std::uint32_t array = callId >> 28;
    const std::uint32_t position = callId & 0xFFFF;
    return fanOut(map, [&](DeviceMap single) -> std::int32_t {
        if (array == 0 && position < kRecordCalls) {
            return gMmwlFunctionTable.record[position](single, data);
        }
        if (array == 1 && position < kMapCalls) {
            return gMmwlFunctionTable.map[position](single);
        }
        if (array == 2 && position < kCountedCalls) {
            return gMmwlFunctionTable.counted[position](single, count, data);
        }
        // The id is checked inside the per-chip call, so an unknown id with an empty map still
        // returns 0.
        return -1;
    });
}
