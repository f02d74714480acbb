#pragma once

// The front end's own entries in the chip library's client callback record.

#include <cstdint>

// Turns a chip's event into its status bit and console line; runs on the
// polling thread, or inside a command on the main thread.
void MMWL_asyncEventCallback(std::uint8_t deviceIndex, std::uint16_t eventId, std::uint16_t payloadLength,
                             const std::uint8_t* payload);

// CRC of 16 << crcType bits (64 above type 2) under the status lock; writes
// its 2, 4 or 8 low bytes, least significant first. Always 0.
std::int32_t MMWL_crcCallback(const std::uint8_t* data, std::uint32_t length, std::uint8_t crcType, std::uint8_t* out);

std::int32_t MMWL_deviceEnableCallback(std::uint8_t deviceIndex);
std::int32_t MMWL_deviceDisableCallback(std::uint8_t deviceIndex);
