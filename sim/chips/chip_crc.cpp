/*
 * Computes a 16, 32 or 64-bit CRC with one bitwise routine and writes it out least significant
 * byte first.
 */
#include "sim/chips/chip_crc.h"

namespace kelvaro::sim {

namespace {

// Reverses the order of the low bits: 0x01 over 8 bits becomes 0x80.
std::uint64_t reflect(std::uint64_t value, unsigned bits)
{
    std::uint64_t out = 0;
    for (unsigned i = 0; i < bits; ++i) {
        out = (out << 1) | ((value >> i) & 1u);
    }
    return out;
}

// Bitwise CRC, most significant bit first on the register.
std::uint64_t crc(const std::uint8_t* data, std::size_t length, unsigned width, std::uint64_t poly, std::uint64_t init,
                  bool reflected, std::uint64_t xorOut)
{
    const std::uint64_t top = std::uint64_t{1} << (width - 1);
    // Built from top because shifting by the full width would be undefined for 64 bits. Width 16
    // gives 0xFFFF.
    const std::uint64_t mask = top | (top - 1);
    std::uint64_t reg = init;
    for (std::size_t i = 0; i < length; ++i) {
        // The register always shifts left, so a reflected CRC is obtained by reversing each input
        // byte and, at the end, the register.
        const std::uint8_t byte = reflected ? static_cast<std::uint8_t>(reflect(data[i], 8)) : data[i];
        for (int bit = 7; bit >= 0; --bit) {
            const bool in = (byte >> bit) & 1u;
            const bool msb = (reg & top) != 0;
            reg = (reg << 1) & mask;
            if (in != msb) {
                reg ^= poly;
            }
        }
    }
    if (reflected) {
        reg = reflect(reg, width);
    }
    return (reg ^ xorOut) & mask;
}

}  // namespace

// Types other than 0 and 1 get the 64-bit CRC, so out needs room for 8 bytes unless the type is
// known.
int chipCrc(const std::uint8_t* data, std::size_t length, std::uint8_t crcType, std::uint8_t* out)
{
    std::uint64_t value;
    int bytes;
    if (crcType == 0) {
        value = crc(data, length, 16, 0x1021, 0xFFFF, false, 0);
        bytes = 2;
    } else if (crcType == 1) {
        value = crc(data, length, 32, 0x04C11DB7, 0xFFFFFFFF, true, 0xFFFFFFFF);
        bytes = 4;
    } else {
        value = crc(data, length, 64, 0x1B, 0, false, 0);
        bytes = 8;
    }
    for (int i = 0; i < bytes; ++i) {
        // A 16-bit value of 0x1234 is stored as 0x34, 0x12.
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    return bytes;
}

}  // namespace kelvaro::sim
