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

// The slots by name, made from the rows of mmwl_command_list.h.
enum class MmwlCall : std::uint32_t {
#define MMWL_RECORD_COMMAND(slot, entryPoint, Name, id, Record, body) Name = slot,
#define MMWL_MAP_COMMAND(slot, entryPoint, Name, id) Name = kMapCallArray | (slot - kRecordCalls),
#define MMWL_MAP_NO_COMMAND(slot, entryPoint, Name) Name = kMapCallArray | (slot - kRecordCalls),
#define MMWL_COUNTED_COMMAND(slot, entryPoint, Name, id, Record, body) \
    Name = kCountedCallArray | (slot - kRecordCalls - kMapCalls),
#define MMWL_DOWNLOAD_COMMAND(slot, entryPoint, Name, id) Name = kCountedCallArray | (slot - kRecordCalls - kMapCalls),
#include <mmwavelink/mmwl_command_list.h>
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
