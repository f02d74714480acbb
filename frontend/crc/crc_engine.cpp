/*
 * Computes a CRC bit by bit from a process-wide parameter set. crcCalculate picks the set for the
 * requested width and then runs crcCompute, which can also be called alone to reuse that set;
 * before the first pick it is the 64-bit one.
 */
#include "crc/crc_engine.h"

namespace {

struct CrcParameters {
    unsigned width;
    std::uint64_t polynomial;
    std::uint64_t initial;
    bool reflectInput;
    bool reflectOutput;
    std::uint64_t finalXor;
    std::uint64_t topBit;
    std::uint64_t widthMask;
};

CrcParameters makeParameters(unsigned width, std::uint64_t polynomial, std::uint64_t initial, bool reflectInput,
                             bool reflectOutput, std::uint64_t finalXor)
{
    const std::uint64_t topBit = std::uint64_t{1} << (width - 1);
    // Width 16 gives top bit 0x8000 and mask 0xFFFF. At width 64 the shift wraps to 0, and
    // subtracting 1 gives the all-ones mask needed.
    return {width, polynomial, initial, reflectInput, reflectOutput, finalXor, topBit, (topBit << 1) - 1};
}

CrcParameters gParameters = makeParameters(64, 0x1B, 0, false, false, 0);

}  // namespace

std::uint64_t crcReflect(std::uint64_t value, unsigned bitCount)
{
    // bitCount must not exceed 64; with 4 bits, binary 0001 becomes 1000.
    std::uint64_t reflected = 0;
    for (unsigned bit = 0; bit < bitCount; ++bit) {
        if ((value >> bit) & 1u) {
            reflected |= std::uint64_t{1} << (bitCount - 1 - bit);
        }
    }
    return reflected;
}

std::uint64_t crcCompute(const std::uint8_t* data, std::uint32_t length)
{
    const CrcParameters& p = gParameters;
    std::uint64_t crc = p.initial;
    for (std::uint32_t i = 0; i < length; ++i) {
        for (unsigned step = 0; step < 8; ++step) {
            const unsigned bit = p.reflectInput ? step : 7 - step;
            const bool dataBit = (data[i] >> bit) & 1u;
            const bool topBit = (crc & p.topBit) != 0;
            // For widths below 64, bits pushed past the width stay in the register. They do not
            // affect the top-bit test, and the reflection or the final mask drops them.
            crc <<= 1;
            if (topBit != dataBit) {
                crc ^= p.polynomial;
            }
        }
    }
    if (p.reflectOutput) {
        crc = crcReflect(crc, p.width);
    }
    return (crc ^ p.finalXor) & p.widthMask;
}

std::uint64_t crcCalculate(const std::uint8_t* data, std::uint32_t length, std::uint8_t width)
{
    switch (width) {
    case 32:
        gParameters = makeParameters(32, 0x04C11DB7, 0xFFFFFFFF, true, true, 0xFFFFFFFF);
        break;
    case 16:
        gParameters = makeParameters(16, 0x1021, 0xFFFF, false, false, 0);
        break;
    default:
        gParameters = makeParameters(64, 0x1B, 0, false, false, 0);
        break;
    }
    return crcCompute(data, length);
}
