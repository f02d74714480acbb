/*
 * Computes the CRCs the chip library asks for, with the width chosen by type and the result
 * written byte by byte.
 */
#include "chip_client/chip_status.h"
#include "chip_client/mmwl_callbacks.h"

#include "crc/crc_engine.h"

std::int32_t MMWL_crcCallback(const std::uint8_t* data, std::uint32_t length, std::uint8_t crcType, std::uint8_t* out)
{
    // Type 1 gives 32 bits and 4 bytes.
    const std::uint8_t width = crcType <= 2 ? static_cast<std::uint8_t>(16u << crcType) : 64;
    const int bytes = crcType <= 2 ? 2 << crcType : 8;
    std::uint64_t crc;
    {
        StatusLockGuard lock;
        crc = crcCalculate(data, length, width);
    }
    for (int i = 0; i < bytes; ++i) {
        out[i] = static_cast<std::uint8_t>(crc >> (8 * i));
    }
    return 0;
}
