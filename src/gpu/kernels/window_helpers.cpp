/*
 * Builds 2-D windows as products of two 1-D cosine tapers, one over the rows and one over the
 * columns. The fill functions evaluate every cell separately and write R * C floats into the
 * caller's array.
 */
#include "kernels/window_helpers.h"

#include <cmath>

// The Hamming constants are the ones the calibration data was taken with: 0.53836 / 0.46164 and
// a single-precision 6.28318 in place of 2 pi.
float hammingCoefficient(int n, int N)
{
    const float argument = 6.28318f * static_cast<float>(n) / static_cast<float>(N);
    const float cosine = std::cos(argument);
    return static_cast<float>(0.53836 - 0.46164 * static_cast<double>(cosine));
}

float hannCoefficient(int n, int N)
{
    return static_cast<float>((1.0 - std::cos(6.283185307179586 * n / N)) * 0.5);
}

float hammingWindow2dValue(int r, int c, int R, int C)
{
    // The root is taken for Hamming only. Its argument stays positive, since a coefficient is
    // smallest at n = 0, about 0.0767.
    return std::sqrt(hammingCoefficient(r, R) * hammingCoefficient(c, C));
}

float hannWindow2dValue(int r, int c, int R, int C)
{
    return hannCoefficient(r, R) * hannCoefficient(c, C);
}

int fillHammingWindow2d(float* out, int R, int C)
{
    for (int c = 0; c < C; ++c) {
        for (int r = 0; r < R; ++r) {
            out[r * C + c] = hammingWindow2dValue(r, c, R, C);
        }
    }
    return 0;
}

int fillHannWindow2d(float* out, int R, int C)
{
    for (int r = 0; r < R; ++r) {
        for (int c = 0; c < C; ++c) {
            out[r * C + c] = hannWindow2dValue(r, c, R, C);
        }
    }
    return 0;
}
