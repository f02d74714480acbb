/*
 * Sends the built-in firmware image to the chips, either directly or for their serial flash. Both
 * ways first check that the image may go, then build one byte stream of file type, size and image,
 * and cut it into chunks that pass through the call table to each chip of the map. The chips get a
 * chunk one after the other before the next chunk is cut, and the first failed chunk ends the
 * download. The serial-flash way also appends a CRC and raises the library's acknowledgement
 * time-out meanwhile.
 */
#include "chip_client/mmwl_file_download.h"

#include "chip_client/chip_status.h"
#include "chip_client/firmware_image.h"
#include "chip_client/frontend_state.h"
#include "chip_client/mmwl_function_table.h"

#include "crc/crc_engine.h"

#include <mmwavelink/mmwl_api.h>
#include <mmwavelink/mmwl_errors.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint32_t kFileTypeImage = 0;
constexpr std::uint32_t kFileTypeSFlash = 4;
constexpr std::uint32_t kSFlashAckTimeoutMs = 10000;
// Set after a serial-flash download in place of the long time-out, whatever value was in force
// before.
constexpr std::uint32_t kDefaultAckTimeoutMs = 1000;

// Low byte first on any host: 7936, or 0x1F00, becomes 00 1F 00 00.
void appendLe32(std::vector<std::uint8_t>& stream, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        stream.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// The image the chips may receive, or a message saying why none.
bool imageMayGo(DeviceMap map, std::uint32_t imageSize)
{
    // This bound also protects the callers, which read imageSize bytes straight from the built-in
    // array.
    if (imageSize > kFirmwareImageBytes) {
        std::printf("Device map %u : firmware image of %u bytes asked for, the built-in one has %u\n\n", map, imageSize,
                    kFirmwareImageBytes);
        return false;
    }
    if (kFirmwareImageIsPlaceholder && !frontendState().link.placeholderAccepted) {
        std::printf(
            "Device map %u : the built-in firmware image is a placeholder; build with "
            "KELVARO_FIRMWARE_IMAGE=<vendor image> to download to real chips\n\n",
            map);
        return false;
    }
    return true;
}

std::int32_t sendChunk(DeviceMap map, const std::uint8_t* data, std::size_t length, std::uint16_t remaining)
{
    // Zeroed first, so a short last chunk carries zeros after its data. The length is not checked
    // here: callers keep it within 1 to 232.
    FileDownloadChunk chunk{};
    chunk.chunkLen = static_cast<std::uint32_t>(length);
    std::memcpy(chunk.data, data, length);
    return fanOutCounted(MmwlCall::DeviceFileDownload, map, remaining, &chunk);
}

// Cuts the stream into chunks of 232 bytes, the last one holding the rest, and
// sends each to every chip of the map before the next.
std::int32_t downloadStream(DeviceMap map, const std::vector<std::uint8_t>& stream)
{
    // Rounded up: the full image makes 8 + 7936 = 7944 bytes, so 35 chunks, 34 full ones and a
    // last one of 56 bytes. The stream holds at least its header, so there is a first chunk.
    const std::size_t chunks = (stream.size() + kFileDownloadChunkBytes - 1) / kFileDownloadChunkBytes;
    const auto chunkAt = [&](std::size_t k) {
        return std::min<std::size_t>(kFileDownloadChunkBytes, stream.size() - k * kFileDownloadChunkBytes);
    };
    // The first chunk goes out apart from the loop because it has its own failure message and a
    // stream of one chunk shows no progress. The count sent along is of the chunks still to
    // follow, 34 for the full image.
    std::int32_t result = sendChunk(map, stream.data(), chunkAt(0), static_cast<std::uint16_t>(chunks - 1));
    if (result < 0) {
        std::printf("Device map %u : MMWL_fileDwld Fail. Ftype: %d\n\n\r", map, 0);
        return result;
    }
    if (chunks == 1) {
        std::printf("Done!\n\n");
        return result;
    }
    std::printf("Device map %u : Download in Progress: %d%%..", map, 0);
    for (std::size_t k = 0; k + 1 < chunks; ++k) {
        // With 35 chunks this runs from 0% to 97% (100 * 33 / 34); "Done!" stands for the end.
        std::printf("\rDevice map %u : Download in Progress: %d%%..", map, static_cast<int>(100 * k / (chunks - 1)));
        // The line ends without a newline, so it could otherwise stay in the output buffer.
        std::fflush(stdout);
        const std::size_t index = k + 1;
        const std::size_t length = chunkAt(index);
        result = sendChunk(map, stream.data() + index * kFileDownloadChunkBytes, length,
                           static_cast<std::uint16_t>(chunks - 1 - index));
        // The result is the OR over the chips, and one negative result makes it negative, so a
        // failure on one chip stops the download for the whole map.
        if (result < 0) {
            if (length == kFileDownloadChunkBytes) {
                std::printf("\n\n\r Device map %u : MMWL_fileDwld rem chunk Fail : Ftype: %d\n\n\r", map, 0);
            } else {
                std::printf("Device map %u : MMWL_fileDwld last chunk Fail : Ftype: %d\n\n\r", map, 0);
            }
            return result;
        }
    }
    std::printf("Done!\n\n");
    return result;
}

}  // namespace

void setFirmwarePlaceholderAccepted(bool accepted)
{
    frontendState().link.placeholderAccepted = accepted;
}

bool firmwarePlaceholderAccepted()
{
    return frontendState().link.placeholderAccepted;
}

std::int32_t MMWL_fileDwld(DeviceMap map, std::uint32_t imageSize)
{
    if (!imageMayGo(map, imageSize)) {
        return kMmwlErrInvalidInput;
    }
    std::vector<std::uint8_t> stream;
    appendLe32(stream, kFileTypeImage);
    appendLe32(stream, imageSize);
    stream.insert(stream.end(), kFirmwareImage, kFirmwareImage + imageSize);
    return downloadStream(map, stream);
}

std::int32_t MMWL_fileDownloadToDevices(DeviceMap map, std::uint16_t remainingChunks, std::uint32_t length,
                                        const std::uint8_t* data)
{
    // Checked here because sendChunk copies the bytes unchecked.
    if (data == nullptr || length == 0 || length > kFileDownloadChunkBytes) {
        return kMmwlErrInvalidInput;
    }
    return sendChunk(map, data, length, remainingChunks);
}

std::int32_t MMWL_metaImageDownload(DeviceMap map)
{
    std::printf("Device map %u : Meta Image download started\n\n", map);
    const std::int32_t result = MMWL_fileDwld(map, kFirmwareImageBytes);
    std::printf("Device map %u : Meta Image download complete ret = %d\n\n", map, result);
    return result;
}

std::int32_t MMWL_fileDwldSFlash(DeviceMap map, std::uint32_t imageSize)
{
    if (!imageMayGo(map, imageSize)) {
        return kMmwlErrInvalidInput;
    }
    std::uint64_t crc;
    {
        // Released before the download starts: the library may run the CRC and event callbacks
        // inside a command on this same thread, and they take this lock themselves.
        StatusLockGuard lock;
        crc = crcCalculate(kFirmwareImage, imageSize, 32);
    }
    std::vector<std::uint8_t> stream;
    appendLe32(stream, kFileTypeSFlash);
    // The size in the header counts the CRC that follows the image: 7940 for the full 7936 bytes.
    appendLe32(stream, imageSize + 4);
    stream.insert(stream.end(), kFirmwareImage, kFirmwareImage + imageSize);
    appendLe32(stream, static_cast<std::uint32_t>(crc));
    rlDriverConfigureAckTimeout(kSFlashAckTimeoutMs);
    const std::int32_t result = downloadStream(map, stream);
    // Reached after a failed download too, since downloadStream reports failure by its result.
    rlDriverConfigureAckTimeout(kDefaultAckTimeoutMs);
    return result;
}

std::int32_t MMWL_metaImageDownloadToSFlash(DeviceMap map)
{
    std::printf("Device map %u : Meta Image download started to SFlash\n\n", map);
    const std::int32_t result = MMWL_fileDwldSFlash(map, kFirmwareImageBytes);
    std::printf("Device map %u : Meta Image download complete ret = %d\n\n", map, result);
    return result;
}
