/*
 * Recomputes single cells of the kernels on the host, in single precision and with fused
 * multiply-adds where rounding has to agree. Each function is independent and takes the whole
 * buffers plus the cell's indices.
 */
#include "remap_gold.h"

#include "kernels/chain_geometry.h"

#include <cmath>

float2 frameToChannelsGold(const std::vector<uint32_t>& raw, const std::vector<float>& window,
                           const std::vector<float2>& calibration, unsigned int c, unsigned int y, unsigned int x)
{
    // Loop y, chirp t, ADC sample x, receiver r of device slot d; channel c = 16 t + 4 d + r.
    const unsigned int t = c / 16;
    const unsigned int d = (c / 4) % 4;
    const unsigned int r = c % 4;
    const std::size_t s =
        4 * (x + kSamplesPerLoop * y + kSamplesPerDevice * static_cast<std::size_t>(d)) + kSamplesPerChirp * t + r;
    const uint32_t sample = raw[s];
    // The 16-bit cast restores the sign: 0xFFFF becomes -1, not 65535.
    const float I = static_cast<float>(static_cast<int16_t>(sample & 0xFFFFu));
    const float Q = static_cast<float>(static_cast<int16_t>(sample >> 16));
    const float w = window[y * kMapCols + x];
    const float2 p = calibration[c];
    const float a = I * w;
    const float b = Q * w;
    return float2{std::fma(a, p.x, -(b * p.y)), std::fma(a, p.y, b * p.x)};
}

float squareLawGold(float2 value)
{
    return std::fma(value.x, value.x, value.y * value.y);
}

float channelSumGold(float initial, const std::vector<float>& power, unsigned int channels, unsigned int cell)
{
    float acc = initial;
    for (unsigned int k = 0; k < channels; ++k) {
        acc = acc + power[static_cast<std::size_t>(k) * 32768 + cell];
    }
    // Scaling the natural logarithm by 0.4342945 gives the base-10 one: a sum of 100 gives about
    // 20 dB, a sum of 0 minus infinity.
    return std::log(acc) * 0.4342945f * 10.0f;
}
