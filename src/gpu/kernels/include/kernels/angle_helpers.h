#pragma once
// Angle wrapping shared by host code and kernels: single-precision values, comparisons and steps
// in double precision.

#include "gpu_api/gpu_api.h"

#include <cmath>

namespace angle_detail {

constexpr double kPi = 3.141592653589793;

// Steps a by `step` until it lies in [-bound, bound]. Where a step no longer changes the float
// (infinities, or magnitudes whose spacing exceeds the step) the stepping could never end, so
// the IEEE remainder finishes the job: NaN for infinities. NaN leaves at once, unchanged.
__host__ __device__ inline float wrapBy(float a, double bound, double step)
{
    do {
        const double w = a;
        float next = a;
        if (w > bound) {
            next = static_cast<float>(w - step);
        } else if (w < -bound) {
            next = static_cast<float>(w + step);
        }
        if (next == a && (w > bound || w < -bound)) {
            return static_cast<float>(remainder(w, step));
        }
        a = next;
    } while (static_cast<double>(a) < -bound || static_cast<double>(a) > bound);
    return a;
}

}  // namespace angle_detail

__host__ __device__ inline float wrapToPi(float a)
{
    return angle_detail::wrapBy(a, angle_detail::kPi, 2.0 * angle_detail::kPi);
}

__host__ __device__ inline float wrapTo2Pi(float a)
{
    return angle_detail::wrapBy(a, 2.0 * angle_detail::kPi, 4.0 * angle_detail::kPi);
}

__host__ __device__ inline float circularMeanAngle(const float* a, int n)
{
    float s = 0.0f;
    float c = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float w = wrapToPi(a[i]);
        s += sinf(w);
        c += cosf(w);
    }
    return atan2f(s, c);
}
