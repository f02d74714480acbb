#pragma once

// Result codes of the chip control library. Chips report their own failures
// as positive status codes, which the library passes up unchanged.

#include <cstdint>

constexpr std::int32_t kMmwlOk = 0;
constexpr std::int32_t kMmwlErrInvalidInput = -2;
constexpr std::int32_t kMmwlErrNotInitialised = -3;
constexpr std::int32_t kMmwlErrCommIf = -4;
constexpr std::int32_t kMmwlErrCrc = -6;
constexpr std::int32_t kMmwlErrChecksum = -7;
constexpr std::int32_t kMmwlErrRespTimeout = -8;
constexpr std::int32_t kMmwlErrNoMessage = -9;
constexpr std::int32_t kMmwlErrOsIf = -10;
constexpr std::int32_t kMmwlErrSequence = -16;
constexpr std::int32_t kMmwlErrIrqTimeout = -17;

// Chip status of a frame stop when no frames run.
constexpr std::int32_t kMmwlStatusFrameAlreadyStopped = 21;
