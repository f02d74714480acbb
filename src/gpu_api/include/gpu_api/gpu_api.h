// The one header through which every GPU-side source of dsp_server reaches the
// CUDA runtime, cuFFT and cuSOLVER. In the cuda build (nvcc, and the host
// compiler's .cpp files, which see KELVARO_GPU_CUDA from kelvaro_gpu_api) it
// pulls the real headers; in the host build the CPU stand-in of
// platform/gpu_host with the same names.
//
// Launches: KELVARO_LAUNCH(kernel, grid, block, stream, args...) for every
// kernel; KELVARO_LAUNCH_COOP(...) for kernels that use __syncthreads or
// __shared__, which the host must run block by block with cooperating threads.
//
// Device variables: declare them with KELVARO_DEVICE_VAR, KELVARO_MANAGED_VAR
// or KELVARO_CONSTANT_VAR (type, name, initialiser), and in other units with
// the _EXTERN forms. `type` may be an array type such as int[28]; `static` may
// precede the macro. The host build then restores their initial values at
// cudaDeviceReset and accepts them in symbol copies. Variables used from
// another .cu file need CUDA_SEPARABLE_COMPILATION ON in the cuda build.
//
// FFT store callbacks: KELVARO_STORE_CALLBACK_VAR(name, callback) declares the
// device variable `name` that holds the callback's device pointer. The host
// build also learns the callback itself, so that plans given that pointer call
// it directly instead of through the pointer.
#pragma once

template <class T>
using kelvaro_gpu_type = T;

#if defined(__CUDACC__) || defined(KELVARO_GPU_CUDA)

#include <cuda_runtime.h>
#include <cufft.h>
#include <cufftXt.h>
#include <cusolverDn.h>

#include <cstdio>

#define KELVARO_LAUNCH(kernel, grid, block, stream, ...) (kernel)<<<(grid), (block), 0, (stream)>>>(__VA_ARGS__)
#define KELVARO_LAUNCH_COOP(kernel, grid, block, stream, ...) (kernel)<<<(grid), (block), 0, (stream)>>>(__VA_ARGS__)

#define KELVARO_DEVICE_VAR(type, name, ...) __device__ kelvaro_gpu_type<type> name = __VA_ARGS__
#define KELVARO_MANAGED_VAR(type, name, ...) __device__ __managed__ kelvaro_gpu_type<type> name = __VA_ARGS__
#define KELVARO_CONSTANT_VAR(type, name, ...) __constant__ kelvaro_gpu_type<type> name = __VA_ARGS__
#define KELVARO_DEVICE_VAR_EXTERN(type, name) extern __device__ kelvaro_gpu_type<type> name
#define KELVARO_MANAGED_VAR_EXTERN(type, name) extern __device__ __managed__ kelvaro_gpu_type<type> name
#define KELVARO_CONSTANT_VAR_EXTERN(type, name) extern __constant__ kelvaro_gpu_type<type> name
#define KELVARO_STORE_CALLBACK_VAR(name, callback) KELVARO_DEVICE_VAR(cufftCallbackStoreC, name, callback)

#else

#include <type_traits>

#include "gpu_host/atomics.h"
#include "gpu_host/cu_complex.h"
#include "gpu_host/device_builtins.h"
#include "gpu_host/device_variable.h"
#include "gpu_host/fft.h"
#include "gpu_host/fft_callbacks.h"
#include "gpu_host/launch.h"
#include "gpu_host/runtime.h"
#include "gpu_host/solver.h"

#define KELVARO_LAUNCH(kernel, grid, block, stream, ...) \
    ::gpu_host::launch<&kernel>((grid), (block), (stream), ##__VA_ARGS__)
#define KELVARO_LAUNCH_COOP(kernel, grid, block, stream, ...) \
    ::gpu_host::launchCooperative<&kernel>((grid), (block), (stream), ##__VA_ARGS__)

#define KELVARO_DEVICE_VAR(type, name, ...)                                                                 \
    kelvaro_gpu_type<type> name = __VA_ARGS__;                                                              \
    static_assert(std::is_trivially_copyable<kelvaro_gpu_type<type>>::value, "device variables are bytes"); \
    static const ::gpu_host::DeviceVariable kelvaro_device_variable_##name                                  \
    {                                                                                                       \
        &name, sizeof(name)                                                                                 \
    }
#define KELVARO_MANAGED_VAR(type, name, ...) KELVARO_DEVICE_VAR(type, name, __VA_ARGS__)
#define KELVARO_CONSTANT_VAR(type, name, ...) KELVARO_DEVICE_VAR(type, name, __VA_ARGS__)
#define KELVARO_DEVICE_VAR_EXTERN(type, name) extern kelvaro_gpu_type<type> name
#define KELVARO_MANAGED_VAR_EXTERN(type, name) extern kelvaro_gpu_type<type> name
#define KELVARO_CONSTANT_VAR_EXTERN(type, name) extern kelvaro_gpu_type<type> name
#define KELVARO_STORE_CALLBACK_VAR(name, callback)                                       \
    KELVARO_DEVICE_VAR(cufftCallbackStoreC, name, callback);                             \
    static const ::gpu_host::detail::DirectStoreRegistration kelvaro_direct_store_##name \
    {                                                                                    \
        callback, &::gpu_host::detail::storeDirect<callback>                             \
    }

#endif
