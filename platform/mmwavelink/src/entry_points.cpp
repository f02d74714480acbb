/*
 * Defines the library's public command functions on top of setRecord and getRecord. Most come from
 * mmwl_command_list.h, whose rows expand through the three macros set up just before it is
 * included; a row can name one of the body functions, which must therefore be declared earlier.
 * The functions after the include are written by hand because they check or compute something
 * first. The 16-bit key has no single meaning: depending on the command it carries a count, an
 * index, an identifier or an offset.
 */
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
    // sizeof is not valid for void in standard C++, so this has to be if constexpr, which discards
    // the branch not taken.
    if constexpr (std::is_void_v<Record>) {
        return kOpaqueRecordBytes;
    } else {
        return sizeof(Record);
    }
}

// The bodies the rows of mmwl_command_list.h name: each carries its command out for the entry point.

template <typename Record>
std::int32_t sendRecord(DeviceMap map, mmwl::Command command, Record* data)
{
    return setRecord(map, command, 0, data, recordBytes<Record>());
}

template <typename Record>
std::int32_t fetchRecord(DeviceMap map, mmwl::Command command, Record* data)
{
    return getRecord(map, command, 0, data, recordBytes<Record>());
}

std::int32_t fetchVersions(DeviceMap map, mmwl::Command command, DeviceVersion* data)
{
    // The chip answers for its two firmwares; the library adds its own version.
    const std::int32_t result = getRecord(map, command, 0, data, offsetof(DeviceVersion, mmwavelink));
    // A null pointer has already been refused by getRecord, and the test just keeps this write
    // from following it. The library's version is filled in even when the chip's answer failed.
    if (data != nullptr) {
        data->mmwavelink = kLibraryVersion;
    }
    return result;
}

// The count travels as the key and also scales the length: 3 records of 20 bytes go out as one
// 60-byte record. A count of zero sends a command without payload.
template <typename Record>
std::int32_t sendRecords(DeviceMap map, mmwl::Command command, std::uint16_t count, Record* data)
{
    return setRecord(map, command, count, data, count * recordBytes<Record>());
}

// Takes an array of pointers and sends each target as a command of its own, with its position as
// the key. The global lock is taken anew for each one, so other commands may come in between, and
// a failure leaves the earlier records sent. A count of zero sends nothing and succeeds.
std::int32_t sendDynamicChirps(DeviceMap map, mmwl::Command command, std::uint16_t count, DynChirpConfig** data)
{
    if (data == nullptr) {
        return kMmwlErrInvalidInput;
    }
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::int32_t result = setRecord(map, command, i, data[i], sizeof **data);
        if (result != kMmwlOk) {
            return result;
        }
    }
    return kMmwlOk;
}

std::int32_t fetchProfile(DeviceMap map, mmwl::Command command, std::uint16_t profileId, ProfileConfig* data)
{
    return getRecord(map, command, profileId, data, sizeof *data);
}

}  // namespace

// slot and id are not used in these expansions. Where body is a template, Record is deduced from
// data, so a row with a void record gets the fixed opaque length.
#define MMWL_RECORD_COMMAND(slot, entryPoint, Name, id, Record, body) \
    std::int32_t entryPoint(DeviceMap map, Record* data)              \
    {                                                                 \
        return body(map, mmwl::Command::Name, data);                  \
    }
#define MMWL_MAP_COMMAND(slot, entryPoint, Name, id)               \
    std::int32_t entryPoint(DeviceMap map)                         \
    {                                                              \
        return setRecord(map, mmwl::Command::Name, 0, nullptr, 0); \
    }
#define MMWL_COUNTED_COMMAND(slot, entryPoint, Name, id, Record, body)        \
    std::int32_t entryPoint(DeviceMap map, std::uint16_t count, Record* data) \
    {                                                                         \
        return body(map, mmwl::Command::Name, count, data);                   \
    }
#include <mmwavelink/mmwl_command_list.h>

std::int32_t rlDeviceFileDownload(DeviceMap map, FileDownloadChunk* chunk, std::uint16_t remainingChunks)
{
    if (chunk == nullptr || chunk->chunkLen == 0 || chunk->chunkLen > kFileDownloadChunkBytes) {
        return kMmwlErrInvalidInput;
    }
    // The whole structure is sent whatever chunkLen says.
    return setRecord(map, mmwl::Command::DeviceFileDownload, remainingChunks, chunk, sizeof *chunk);
}

std::int32_t rlGetChirpConfig(DeviceMap map, std::uint16_t first, std::uint16_t last, ChirpConfig* data)
{
    if (last < first) {
        return kMmwlErrInvalidInput;
    }
    // Both ends are included, so first 4 and last 6 read three records into data. The check above
    // keeps the subtraction from going negative.
    return getRecord(map, mmwl::Command::GetChirpConfig, first, data, (last - first + 1u) * sizeof *data);
}

std::int32_t rlSetMultiAdvChirpLUTConfig(DeviceMap map, AdvChirpLutLoad* load, std::uint8_t* data)
{
    if (load == nullptr || load->numBytes > kAdvChirpLutBytes) {
        return kMmwlErrInvalidInput;
    }
    // data is not tested here; setRecord refuses null unless numBytes is zero.
    return setRecord(map, mmwl::Command::SetAdvChirpLUTConfig, load->lutAddressOffset, data, load->numBytes);
}

// Works on memory alone and sends nothing. The entries land at the start of lutBuffer, which must
// have room for the padded size; lutGlobalOffset serves just for the range check.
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
    // Rounds up to a multiple of four: five 2-byte entries make 10 bytes and occupy 12, five
    // single bytes occupy 8.
    const std::size_t padded = (bytes + 3) & ~std::size_t{3};
    if (params->lutGlobalOffset + padded > kAdvChirpLutBytes) {
        return kMmwlErrInvalidInput;
    }
    std::memcpy(lutBuffer, entries, bytes);
    std::memset(lutBuffer + bytes, 0, padded - bytes);
    *bytesUsed = static_cast<std::uint16_t>(padded);
    return kMmwlOk;
}
