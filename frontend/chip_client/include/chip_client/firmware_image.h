#pragma once

// The chips' firmware patch image built into the program: the vendor's image
// when the build names one (KELVARO_FIRMWARE_IMAGE), else a placeholder of the
// same size and header that only the simulated chips may receive.

#include <cstdint>

constexpr std::uint32_t kFirmwareImageBytes = 7936;

extern const std::uint8_t kFirmwareImage[kFirmwareImageBytes];
extern const bool kFirmwareImageIsPlaceholder;

// Whether the chips on the link take the placeholder (the simulated ones do).
void setFirmwarePlaceholderAccepted(bool accepted);
bool firmwarePlaceholderAccepted();
