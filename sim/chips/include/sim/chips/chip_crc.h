#pragma once

// The simulated chip's own CRC of its messages, independent of the host's engine.

#include <cstddef>
#include <cstdint>

namespace kelvaro::sim {

// Writes the CRC of the CRC type (0, 1, 2: 16, 32, 64 bits; above 2: 64 bits),
// least significant byte first, and returns its byte count.
int chipCrc(const std::uint8_t* data, std::size_t length, std::uint8_t crcType, std::uint8_t* out);

}  // namespace kelvaro::sim
