// Single- and double-precision complex helpers of CUDA, over the vector
// records. Each product and sum is written out so that, with contraction off,
// the host rounds like the device compiled with --fmad=false.
#pragma once

#include <cfloat>
#include <cmath>

#include "gpu_host/vector_types.h"

typedef float2 cuFloatComplex;
typedef cuFloatComplex cuComplex;
typedef double2 cuDoubleComplex;

inline float cuCrealf(cuFloatComplex x)
{
    return x.x;
}
inline float cuCimagf(cuFloatComplex x)
{
    return x.y;
}
inline cuFloatComplex make_cuFloatComplex(float r, float i)
{
    return cuFloatComplex{r, i};
}
inline cuComplex make_cuComplex(float r, float i)
{
    return cuComplex{r, i};
}
inline cuFloatComplex cuConjf(cuFloatComplex x)
{
    return cuFloatComplex{x.x, -x.y};
}
inline cuFloatComplex cuCaddf(cuFloatComplex x, cuFloatComplex y)
{
    return cuFloatComplex{x.x + y.x, x.y + y.y};
}
inline cuFloatComplex cuCsubf(cuFloatComplex x, cuFloatComplex y)
{
    return cuFloatComplex{x.x - y.x, x.y - y.y};
}
inline cuFloatComplex cuCmulf(cuFloatComplex x, cuFloatComplex y)
{
    return cuFloatComplex{x.x * y.x - x.y * y.y, x.x * y.y + x.y * y.x};
}

// Scaled so that neither the squares nor the quotient overflow or lose range.
inline float cuCabsf(cuFloatComplex x)
{
    float a = std::fabs(x.x);
    float b = std::fabs(x.y);
    float v = a > b ? a : b;
    float w = a > b ? b : a;
    if (v == 0.0f || v > FLT_MAX || w > FLT_MAX) {
        return v + w;
    }
    float q = w / v;
    return v * std::sqrt(1.0f + q * q);
}

inline cuFloatComplex cuCdivf(cuFloatComplex x, cuFloatComplex y)
{
    float s = std::fabs(y.x) + std::fabs(y.y);
    float oos = 1.0f / s;
    float ars = x.x * oos;
    float ais = x.y * oos;
    float brs = y.x * oos;
    float bis = y.y * oos;
    s = brs * brs + bis * bis;
    oos = 1.0f / s;
    return cuFloatComplex{(ars * brs + ais * bis) * oos, (ais * brs - ars * bis) * oos};
}

inline double cuCreal(cuDoubleComplex x)
{
    return x.x;
}
inline double cuCimag(cuDoubleComplex x)
{
    return x.y;
}
inline cuDoubleComplex make_cuDoubleComplex(double r, double i)
{
    return cuDoubleComplex{r, i};
}
inline cuDoubleComplex cuCadd(cuDoubleComplex x, cuDoubleComplex y)
{
    return cuDoubleComplex{x.x + y.x, x.y + y.y};
}
inline cuDoubleComplex cuCmul(cuDoubleComplex x, cuDoubleComplex y)
{
    return cuDoubleComplex{x.x * y.x - x.y * y.y, x.x * y.y + x.y * y.x};
}
