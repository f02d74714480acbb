#pragma once
// CPU references of the range-Doppler cell kernels: raw frame to channel maps, power and
// channel sum, for maps of 128 rows and 256 columns.

#include "gpu_api/gpu_api.h"

#include <cstdint>
#include <vector>

// Channel c's cell (x, y) as FrameToChannels computes it from the raw frame, the 2-D window and
// the channel's calibration value.
float2 frameToChannelsGold(const std::vector<uint32_t>& raw, const std::vector<float>& window,
                           const std::vector<float2>& calibration, unsigned int c, unsigned int y, unsigned int x);

float squareLawGold(float2 value);

// Decibels of the initial sum plus the power of each channel at cell i.
float channelSumGold(float initial, const std::vector<float>& power, unsigned int channels, unsigned int cell);
