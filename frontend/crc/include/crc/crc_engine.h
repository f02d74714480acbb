#pragma once

// Bitwise CRC behind the chip link's CRC callback. The parameter set is
// process-wide and rewritten by every crcCalculate, so callers serialise.

#include <cstdint>

// Width 32: CRC-32 (ISO-HDLC); 16: CRC-16/CCITT-FALSE; any other: the 64-bit
// set (polynomial 0x1B). The result is masked to the width used.
std::uint64_t crcCalculate(const std::uint8_t* data, std::uint32_t length, std::uint8_t width);

// CRC of the data with the parameter set of the last crcCalculate.
std::uint64_t crcCompute(const std::uint8_t* data, std::uint32_t length);

// The low bitCount bits of value in reverse order.
std::uint64_t crcReflect(std::uint64_t value, unsigned bitCount);
