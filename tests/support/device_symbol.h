#pragma once
// The host's copy of a device variable, for tests that look at what kernels or accessors left in it.

#include "gpu_api/gpu_api.h"

template <class T>
T readDeviceSymbol(const T& symbol)
{
    T value{};
    cudaMemcpyFromSymbol(&value, symbol, sizeof(T), 0, cudaMemcpyDeviceToHost);
    return value;
}
