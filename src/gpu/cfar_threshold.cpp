/*
 * Computes n * (pfa^(-1/n) - 1): n = 1 and pfa = 0.01 give 99.
 */
#include "cfar_threshold.h"

#include <cmath>

float cfarThresholdFactor(int n, float pfa)
{
    const float exponent = -1.0f / static_cast<float>(n);
    return static_cast<float>(n) * (powf(pfa, exponent) - 1.0f);
}
