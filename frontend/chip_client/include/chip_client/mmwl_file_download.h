#pragma once

// Download of the built-in firmware image to the chips, in chunks of 232 bytes.

#include <mmwavelink/mmwl_client.h>

#include <cstdint>

// Sends the image as a stream (8-byte header, then the image) chunk by chunk to
// every chip of the map, printing the progress; the OR of the chunk results.
std::int32_t MMWL_fileDwld(DeviceMap map, std::uint32_t imageSize);

// One chunk of up to 232 bytes to every chip of the map.
std::int32_t MMWL_fileDownloadToDevices(DeviceMap map, std::uint16_t remainingChunks, std::uint32_t length,
                                        const std::uint8_t* data);

std::int32_t MMWL_metaImageDownload(DeviceMap map);

// The serial-flash variant: file type 4, the image's CRC-32 after it, a long
// acknowledgement time-out while it runs.
std::int32_t MMWL_fileDwldSFlash(DeviceMap map, std::uint32_t imageSize);
std::int32_t MMWL_metaImageDownloadToSFlash(DeviceMap map);
