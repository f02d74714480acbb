#pragma once

// Entry points of the chip control library. Every command goes to each chip of
// the map in turn, one command at a time across the process, and returns 0,
// a negative library code (mmwl_errors.h) or the first chip's non-zero status.

#include <mmwavelink/mmwl_client.h>
#include <mmwavelink/mmwl_records.h>

#include <cstdint>

// Length on the link of a record whose layout the system never builds (a void* record).
constexpr std::uint16_t kOpaqueRecordBytes = 16;

// Initialises the library with a copy of the callbacks, opens and enables the
// chips of the map. The chips announce their boot with the MSS power-up event.
std::int32_t rlDevicePowerOn(DeviceMap map, MmwlClientCallbacks callbacks);
// Removes every chip and shuts the library down.
std::int32_t rlDevicePowerOff(void);

std::int32_t rlDriverConfigureAckTimeout(std::uint32_t ackTimeoutMs);

// The entry points of the chip commands, declared from their rows in mmwl_command_list.h: grep an entry
// point's name to find its row, which names its record and what it does.
#define MMWL_RECORD_COMMAND(slot, entryPoint, Name, id, Record, body) \
    std::int32_t entryPoint(DeviceMap map, Record* data);
#define MMWL_MAP_COMMAND(slot, entryPoint, Name, id) std::int32_t entryPoint(DeviceMap map);
#define MMWL_MAP_NO_COMMAND(slot, entryPoint, Name) std::int32_t entryPoint(DeviceMap map);
#define MMWL_COUNTED_COMMAND(slot, entryPoint, Name, id, Record, body) \
    std::int32_t entryPoint(DeviceMap map, std::uint16_t count, Record* data);
#define MMWL_DOWNLOAD_COMMAND(slot, entryPoint, Name, id) \
    std::int32_t entryPoint(DeviceMap map, FileDownloadChunk* chunk, std::uint16_t remainingChunks);
#include <mmwavelink/mmwl_command_list.h>

// Reads the chirp entries first to last into last - first + 1 records.
std::int32_t rlGetChirpConfig(DeviceMap map, std::uint16_t first, std::uint16_t last, ChirpConfig* data);

// Packs the four LUT entries of one chirp parameter at the fill position of the
// buffer (at most kAdvChirpLutBytes) and gives the bytes it used, padded to 4.
std::int32_t rlDevSetFillLUTBuff(const AdvChirpLutFillParams* params, const std::uint8_t* entries,
                                 std::uint8_t* lutBuffer, std::uint16_t* bytesUsed);
// Loads numBytes of a LUT buffer into the chip at the given LUT address offset.
std::int32_t rlSetMultiAdvChirpLUTConfig(DeviceMap map, AdvChirpLutLoad* load, std::uint8_t* data);
