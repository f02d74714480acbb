/*
 * Recomputes on the CPU what the angle kernels should produce, one value or choice per call. The
 * functions share no changing state and can be called in any order; the two tables give the
 * elevation layout.
 */
#include "angle_array_gold.h"

#include "kernels/chain_geometry.h"

#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;

}  // namespace

const int kFiveElementRowsGold[10][5] = {
    {54, 133, 148, 163, 178}, {55, 134, 149, 164, 179}, {56, 135, 150, 165, 180}, {62, 141, 156, 171, 186},
    {63, 142, 157, 172, 187}, {64, 143, 158, 173, 188}, {53, 132, 147, 162, 177}, {66, 136, 151, 166, 181},
    {61, 140, 155, 170, 185}, {74, 144, 159, 174, 189},
};

const int kElevationPositionsGold[5] = {0, 1, 4, 7, 9};

float2 dcBinValGold(float2 value, unsigned int c, float phi)
{
    // Sixteen consecutive channels share a slot, so channel 37 is in slot 2 and turns by -2 phi.
    const double slot = std::floor(c / 16.0);
    const float a = static_cast<float>(slot * -static_cast<double>(phi));
    const float ca = std::cos(a);
    const float sa = std::sin(a);
    return float2{std::fma(value.x, ca, -(value.y * sa)), std::fma(value.y, ca, value.x * sa)};
}

float hannGold(int k)
{
    return static_cast<float>(0.5 * (1.0 - std::cos(2.0 * kPi * k / kAngleFftSize)));
}

float azimuthDegreesGold(int bin)
{
    return static_cast<float>(std::asin((bin - kAngleFftSize / 2) * 0.0076316882) * 180.0 / kPi);
}

float elevationSumGold(const std::vector<float2>& spectrum, int q, int num_el_fft, int bin)
{
    float acc = 0.0f;
    for (int e = 0; e < num_el_fft; ++e) {
        const float2 v = spectrum[static_cast<std::size_t>((q * num_el_fft + e) * kAngleFftSize + bin)];
        // Added in float and in row order, because another order could round differently.
        acc += std::fma(v.x, v.x, v.y * v.y);
    }
    return acc;
}

int mergedHypothesisGold(const float* az_values, const float* el_values)
{
    int chosen = 0;
    float best = 0.0f;
    for (int h = 0; h < 3; ++h) {
        const float product = el_values[h] * az_values[h];
        // The strict test keeps the earlier of two equal products and passes over NaN; starting
        // from 0 excludes products that are not positive.
        if (product > best) {
            best = product;
            chosen = h;
        }
    }
    return chosen;
}
