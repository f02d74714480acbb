// The device-side vocabulary of CUDA C++ for the CPU build: execution-space
// qualifiers, the built-in thread coordinates, the block barrier and the few
// intrinsics the kernels use.
//
// The coordinates are per OS thread. A plain launch runs one thread of the grid
// at a time on each pool thread; a cooperative launch runs a block's threads as
// fibers of one OS thread and sets threadIdx at every switch. __shared__ is
// therefore `static thread_local`: the fibers of a block share it, and a pool
// thread runs the blocks of a launch one after another.
#pragma once

#include <cmath>
#include <cstdio>

#include "gpu_host/vector_types.h"

#define __global__
#define __device__
#define __host__
#define __managed__
#define __constant__
#define __shared__ static thread_local
#define __forceinline__ inline __attribute__((always_inline))
#define __align__(n) alignas(n)
#define __launch_bounds__(...)

inline thread_local uint3 threadIdx{0, 0, 0};
inline thread_local uint3 blockIdx{0, 0, 0};
inline thread_local dim3 blockDim{1, 1, 1};
inline thread_local dim3 gridDim{1, 1, 1};

namespace gpu_host::detail {
void blockBarrier();
}

inline void __syncthreads()
{
    gpu_host::detail::blockBarrier();
}
inline void __threadfence()
{
    __atomic_thread_fence(__ATOMIC_SEQ_CST);
}
inline void __threadfence_block()
{
    __atomic_thread_fence(__ATOMIC_SEQ_CST);
}

// Rounding-explicit arithmetic: the host computes in IEEE single precision with
// contraction off, which is round-to-nearest for each operation.
inline float __fadd_rn(float a, float b)
{
    return a + b;
}
inline float __fsub_rn(float a, float b)
{
    return a - b;
}
inline float __fmul_rn(float a, float b)
{
    return a * b;
}
inline float __fdiv_rn(float a, float b)
{
    return a / b;
}
inline float __fsqrt_rn(float a)
{
    return std::sqrt(a);
}
inline float __fmaf_rn(float a, float b, float c)
{
    return std::fma(a, b, c);
}
inline double __dadd_rn(double a, double b)
{
    return a + b;
}
inline double __dmul_rn(double a, double b)
{
    return a * b;
}
inline double __fma_rn(double a, double b, double c)
{
    return std::fma(a, b, c);
}
inline float __int_as_float(int v)
{
    return __builtin_bit_cast(float, v);
}
inline int __float_as_int(float v)
{
    return __builtin_bit_cast(int, v);
}
inline float __uint_as_float(unsigned int v)
{
    return __builtin_bit_cast(float, v);
}
inline unsigned int __float_as_uint(float v)
{
    return __builtin_bit_cast(unsigned int, v);
}

// CUDA offers min and max as global overloads in host and device code alike.
inline int min(int a, int b)
{
    return a < b ? a : b;
}
inline int max(int a, int b)
{
    return a > b ? a : b;
}
inline unsigned int min(unsigned int a, unsigned int b)
{
    return a < b ? a : b;
}
inline unsigned int max(unsigned int a, unsigned int b)
{
    return a > b ? a : b;
}
inline unsigned int min(int a, unsigned int b)
{
    return min(static_cast<unsigned int>(a), b);
}
inline unsigned int max(int a, unsigned int b)
{
    return max(static_cast<unsigned int>(a), b);
}
inline unsigned int min(unsigned int a, int b)
{
    return min(a, static_cast<unsigned int>(b));
}
inline unsigned int max(unsigned int a, int b)
{
    return max(a, static_cast<unsigned int>(b));
}
inline long long min(long long a, long long b)
{
    return a < b ? a : b;
}
inline long long max(long long a, long long b)
{
    return a > b ? a : b;
}
inline unsigned long long min(unsigned long long a, unsigned long long b)
{
    return a < b ? a : b;
}
inline unsigned long long max(unsigned long long a, unsigned long long b)
{
    return a > b ? a : b;
}
inline float min(float a, float b)
{
    return std::fmin(a, b);
}
inline float max(float a, float b)
{
    return std::fmax(a, b);
}
inline double min(double a, double b)
{
    return std::fmin(a, b);
}
inline double max(double a, double b)
{
    return std::fmax(a, b);
}
