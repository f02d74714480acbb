#pragma once
// One raw frame set of the four capture devices: a block per device in slot order, each block one
// capture image of 8-bit Bayer pixels taken as 32-bit samples.

#include <cstdint>

constexpr uint32_t kCaptureWidth = 4096;
constexpr uint32_t kCaptureHeight = 1536;
constexpr uint32_t kDeviceBlockSamples = kCaptureWidth * kCaptureHeight / 4;
constexpr uint32_t kDeviceSlots = 4;
constexpr uint32_t kRawFrameBytes = kDeviceSlots * kDeviceBlockSamples * sizeof(uint32_t);

// The slots are not in the devices' numeric order: /dev/awr4, /dev/awr1, /dev/awr3, /dev/awr2.
constexpr uint32_t kDeviceNumberOfSlot[kDeviceSlots] = {4, 1, 3, 2};
