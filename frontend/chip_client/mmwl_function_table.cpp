/*
 * Builds the table of chip library calls from the rows of the command list and runs a call once
 * per chip of a map. A call id names an array and a position in it; the three typed fan-outs all
 * go through MMWL_dispatch, which finds the entry and hands it each chip's single map. The list is
 * expanded several times, for the call ids and once per array, and compile-time checks keep ids
 * and positions in step, so a row added or moved must also fit the slot counts.
 */
#include "chip_client/mmwl_function_table.h"

#include <mmwavelink/mmwl_api.h>

#include <iterator>

namespace {

// Finds the record type in a library function's signature, so that the wrappers below can cast
// back to it without the type being named in each row.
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
    return Call(map, static_cast<typename RecordOf<decltype(Call)>::type*>(record));
}

template <auto Call>
std::int32_t countedCall(DeviceMap map, std::uint16_t count, void* records)
{
    return Call(map, count, static_cast<typename RecordOf<decltype(Call)>::type*>(records));
}

// A failing chip does not stop the others. The OR keeps the sign, so one negative result makes the
// whole negative, but codes of several chips mix: -2 | -5 is -1. Only with a single non-zero
// result is the value exact. An empty map calls nothing and gives 0.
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

// The table below is filled in row order, so the rows must list the slots 0 to 100 in order, each in the
// array of its kind: the call id a row's slot gives must be the one of its place in the list.
constexpr std::uint32_t callIdOfPlace(int place)
{
    // Place 87 is the last record call, id 87; place 88 is map call 0, id 0x10000000; place 94 is
    // counted call 0, id 0x20000000.
    if (place < kRecordCalls) {
        return kRecordCallArray | static_cast<std::uint32_t>(place);
    }
    if (place < kRecordCalls + kMapCalls) {
        return kMapCallArray | static_cast<std::uint32_t>(place - kRecordCalls);
    }
    return kCountedCallArray | static_cast<std::uint32_t>(place - kRecordCalls - kMapCalls);
}

constexpr MmwlCall kCallsInListOrder[] = {
#define MMWL_RECORD_COMMAND(slot, entryPoint, Name, id, Record, body) MmwlCall::Name,
#define MMWL_MAP_COMMAND(slot, entryPoint, Name, id) MmwlCall::Name,
#define MMWL_MAP_NO_COMMAND(slot, entryPoint, Name) MmwlCall::Name,
#define MMWL_COUNTED_COMMAND(slot, entryPoint, Name, id, Record, body) MmwlCall::Name,
#define MMWL_DOWNLOAD_COMMAND(slot, entryPoint, Name, id) MmwlCall::Name,
#include <mmwavelink/mmwl_command_list.h>
};

// Compares each row's id, made from its written slot number, with the id its place demands. Two
// swapped rows, or a row of the wrong kind, fail the build instead of calling the wrong function.
constexpr bool slotsFollowTheList()
{
    for (int place = 0; place < kRecordCalls + kMapCalls + kCountedCalls; ++place) {
        if (static_cast<std::uint32_t>(kCallsInListOrder[place]) != callIdOfPlace(place)) {
            return false;
        }
    }
    return true;
}

static_assert(std::size(kCallsInListOrder) == kRecordCalls + kMapCalls + kCountedCalls,
              "mmwl_command_list.h has a row for every slot of the table");
static_assert(slotsFollowTheList(), "mmwl_command_list.h lists the slots in order, each in its kind's array");

}  // namespace

// Each expansion of the list yields entries only for the kinds of row its array takes. Map entry
// points already have the table's signature and go in directly; record and counted ones need a
// wrapper for the record's type, and the download row its own thunk.
const MmwlFunctionTable gMmwlFunctionTable = {
    {
#define MMWL_RECORD_COMMAND(slot, entryPoint, Name, id, Record, body) recordCall<entryPoint>,
#include <mmwavelink/mmwl_command_list.h>
    },
    {
#define MMWL_MAP_COMMAND(slot, entryPoint, Name, id) entryPoint,
#define MMWL_MAP_NO_COMMAND(slot, entryPoint, Name) entryPoint,
#include <mmwavelink/mmwl_command_list.h>
    },
    {
#define MMWL_COUNTED_COMMAND(slot, entryPoint, Name, id, Record, body) countedCall<entryPoint>,
#define MMWL_DOWNLOAD_COMMAND(slot, entryPoint, Name, id) MMWL_fileDownloadThunk,
#include <mmwavelink/mmwl_command_list.h>
    },
};

std::int32_t MMWL_fileDownloadThunk(DeviceMap map, std::uint16_t remainingChunks, void* chunk)
{
    // The library takes the chunk before the count, the reverse of the table's order, so
    // countedCall cannot wrap it.
    return rlDeviceFileDownload(map, static_cast<FileDownloadChunk*>(chunk), remainingChunks);
}

std::int32_t fanOutRecord(MmwlCall call, DeviceMap map, void* record)
{
    // The count is a filler that a record call does not receive.
    return MMWL_dispatch(static_cast<std::uint32_t>(call), map, record, 0);
}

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
    // Id 0x20000003 gives array 2, position 3. Bits 16 to 27 are ignored.
    const std::uint32_t array = callId >> 28;
    const std::uint32_t position = callId & 0xFFFF;
    // The bounds are checked before each lookup, so an unknown id gives -1 for each chip in the
    // map rather than a read past an array.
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
        return -1;
    });
}
