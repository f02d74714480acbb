// The CUDA runtime calls of the signal chain, executed on the CPU. Names,
// signatures and numeric values are those of the CUDA runtime API, so the same
// sources build against the real runtime under nvcc.
//
// Execution model: there is one "device", the host. Every stream is in order and
// work runs when it is enqueued, so an asynchronous call has finished when it
// returns and synchronisation calls only report status. Device, managed and
// pinned memory are all host memory handed out zeroed.
#pragma once

#include <cstddef>

#include "gpu_host/vector_types.h"

// Declares the status codes, opaque handles, flag bits and calls through which GPU code manages
// memory, copies data and orders work. Apart from the two functions that return error text, the
// calls return a cudaError_t, and since cudaSuccess is 0 a result can be tested directly as a
// condition. The typed allocation templates only cast and forward to the void pointer functions.
// The symbol templates take a variable by reference and pass its address and size on to
// gpu_host::detail.
enum cudaError {
    cudaSuccess = 0,
    cudaErrorInvalidValue = 1,
    cudaErrorMemoryAllocation = 2,
    cudaErrorInitializationError = 3,
    cudaErrorCudartUnloading = 4,
    cudaErrorInvalidConfiguration = 9,
    cudaErrorInvalidPitchValue = 12,
    cudaErrorInvalidSymbol = 13,
    cudaErrorInvalidHostPointer = 16,
    cudaErrorInvalidDevicePointer = 17,
    cudaErrorInvalidMemcpyDirection = 21,
    cudaErrorMissingConfiguration = 52,
    cudaErrorInvalidDeviceFunction = 98,
    cudaErrorNoDevice = 100,
    cudaErrorInvalidDevice = 101,
    cudaErrorStartupFailure = 127,
    cudaErrorInvalidKernelImage = 200,
    cudaErrorInvalidResourceHandle = 400,
    cudaErrorIllegalState = 401,
    cudaErrorSymbolNotFound = 500,
    cudaErrorNotReady = 600,
    cudaErrorIllegalAddress = 700,
    cudaErrorLaunchOutOfResources = 701,
    cudaErrorLaunchTimeout = 702,
    cudaErrorAssert = 710,
    cudaErrorLaunchFailure = 719,
    cudaErrorNotPermitted = 800,
    cudaErrorNotSupported = 801,
    cudaErrorUnknown = 999
};
typedef enum cudaError cudaError_t;

// The kind states which side each pointer is on. cudaMemcpyDefault names no direction; in the CUDA
// API it is inferred from the pointers themselves.
enum cudaMemcpyKind {
    cudaMemcpyHostToHost = 0,
    cudaMemcpyHostToDevice = 1,
    cudaMemcpyDeviceToHost = 2,
    cudaMemcpyDeviceToDevice = 3,
    cudaMemcpyDefault = 4
};

// Both types stay incomplete here, so callers can hold and pass handles but not look inside them.
// Being distinct types, a stream passed where an event is expected fails to compile.
struct CUstream_st;
struct CUevent_st;
typedef struct CUstream_st* cudaStream_t;
typedef struct CUevent_st* cudaEvent_t;

// The same bit means different things in each flag group: 0x01 is a non-blocking stream, a
// blocking event wait, portable host memory or global attachment. Combine flags only within one
// group.
#define cudaStreamDefault 0x00
#define cudaStreamNonBlocking 0x01

#define cudaEventDefault 0x00
#define cudaEventBlockingSync 0x01
#define cudaEventDisableTiming 0x02

#define cudaHostAllocDefault 0x00
#define cudaHostAllocPortable 0x01
#define cudaHostAllocMapped 0x02
#define cudaHostAllocWriteCombined 0x04

// cudaMemAttachGlobal is what cudaMallocManaged uses when no flags are given.
#define cudaMemAttachGlobal 0x01
#define cudaMemAttachHost 0x02
#define cudaMemAttachSingle 0x04

#define cudaDeviceScheduleAuto 0x00
#define cudaDeviceMapHost 0x08

// The fields the chain reads, with the runtime's names and types.
struct cudaDeviceProp {
    char name[256];
    std::size_t totalGlobalMem;
    std::size_t sharedMemPerBlock;
    int regsPerBlock;
    int warpSize;
    std::size_t memPitch;
    int maxThreadsPerBlock;
    // Per-axis limits in x, y, z order. They hold in addition to maxThreadsPerBlock, which bounds
    // the product: a 64 x 32 x 1 block fits each axis limit of 1024, 1024 and 64, but its 2048
    // threads exceed a block limit of 1024.
    int maxThreadsDim[3];
    int maxGridSize[3];
    std::size_t totalConstMem;
    // Compute capability, split as major.minor.
    int major;
    int minor;
    int multiProcessorCount;
    int canMapHostMemory;
    int concurrentKernels;
    int unifiedAddressing;
    int managedMemory;
};

const char* cudaGetErrorName(cudaError_t error);
const char* cudaGetErrorString(cudaError_t error);
// Reading with cudaGetLastError also resets the stored error to cudaSuccess, while
// cudaPeekAtLastError leaves it in place for the next reader.
cudaError_t cudaGetLastError();
cudaError_t cudaPeekAtLastError();

// A reset ends the life of every allocation, stream and event, so pointers and handles obtained
// earlier must not be used afterwards.
cudaError_t cudaDeviceReset();
cudaError_t cudaDeviceSynchronize();
cudaError_t cudaGetDeviceCount(int* count);
cudaError_t cudaGetDevice(int* device);
cudaError_t cudaSetDevice(int device);
cudaError_t cudaGetDeviceFlags(unsigned int* flags);
cudaError_t cudaGetDeviceProperties(cudaDeviceProp* prop, int device);

// Memory from cudaMalloc and cudaMallocManaged goes back through cudaFree, and memory from
// cudaMallocHost and cudaHostAlloc through cudaFreeHost. Sizes are in bytes.
cudaError_t cudaMalloc(void** devPtr, std::size_t size);
cudaError_t cudaMallocManaged(void** devPtr, std::size_t size, unsigned int flags = cudaMemAttachGlobal);
cudaError_t cudaMallocHost(void** ptr, std::size_t size);
cudaError_t cudaHostAlloc(void** pHost, std::size_t size, unsigned int flags);
cudaError_t cudaFree(void* devPtr);
cudaError_t cudaFreeHost(void* ptr);

// Spares callers the cast to void**. The size is still in bytes, not elements of T: 1024 float2
// values need 8192.
template <class T>
cudaError_t cudaMalloc(T** devPtr, std::size_t size)
{
    // The cast selects the non-template overload, which wins over this template for a void**
    // argument, so the call does not recurse.
    return cudaMalloc(reinterpret_cast<void**>(devPtr), size);
}
template <class T>
cudaError_t cudaMallocManaged(T** devPtr, std::size_t size, unsigned int flags = cudaMemAttachGlobal)
{
    return cudaMallocManaged(reinterpret_cast<void**>(devPtr), size, flags);
}
// Forwards to cudaHostAlloc because the two-argument cudaMallocHost has no way to take the flags.
template <class T>
cudaError_t cudaMallocHost(T** ptr, std::size_t size, unsigned int flags = 0)
{
    return cudaHostAlloc(reinterpret_cast<void**>(ptr), size, flags);
}
template <class T>
cudaError_t cudaHostAlloc(T** ptr, std::size_t size, unsigned int flags)
{
    return cudaHostAlloc(reinterpret_cast<void**>(ptr), size, flags);
}

cudaError_t cudaMemcpy(void* dst, const void* src, std::size_t count, cudaMemcpyKind kind);
cudaError_t cudaMemcpyAsync(void* dst, const void* src, std::size_t count, cudaMemcpyKind kind,
                            cudaStream_t stream = 0);
// As with memset, value is written into each byte: filling an int with 1 gives 0x01010101, not 1.
// Zero is the usual fill for wider types.
cudaError_t cudaMemset(void* devPtr, int value, std::size_t count);
cudaError_t cudaMemsetAsync(void* devPtr, int value, std::size_t count, cudaStream_t stream = 0);

namespace gpu_host::detail {
// The symbol's size is passed separately because a void pointer no longer carries it.
cudaError_t copyToSymbol(const void* symbol, std::size_t symbolSize, const void* src, std::size_t count,
                         std::size_t offset, cudaMemcpyKind kind);
cudaError_t copyFromSymbol(void* dst, const void* symbol, std::size_t symbolSize, std::size_t count, std::size_t offset,
                           cudaMemcpyKind kind);
}  // namespace gpu_host::detail

// Device variables are host globals here; the symbol must have been declared
// through KELVARO_DEVICE_VAR and friends (gpu_api.h), as nvcc needs a device
// symbol.
template <class T>
cudaError_t cudaMemcpyToSymbol(const T& symbol, const void* src, std::size_t count = sizeof(T), std::size_t offset = 0,
                               cudaMemcpyKind kind = cudaMemcpyHostToDevice)
{
    // T keeps array types, so the default count covers the whole variable: for a float[4] symbol
    // it is 16 bytes. For a pointer variable it is only the size of the pointer. count and offset
    // are both in bytes.
    return gpu_host::detail::copyToSymbol(&symbol, sizeof(T), src, count, offset, kind);
}
// The reverse copy. The offset applies to the symbol, not to dst.
template <class T>
cudaError_t cudaMemcpyFromSymbol(void* dst, const T& symbol, std::size_t count = sizeof(T), std::size_t offset = 0,
                                 cudaMemcpyKind kind = cudaMemcpyDeviceToHost)
{
    return gpu_host::detail::copyFromSymbol(dst, &symbol, sizeof(T), count, offset, kind);
}

cudaError_t cudaStreamCreate(cudaStream_t* stream);
cudaError_t cudaStreamCreateWithFlags(cudaStream_t* stream, unsigned int flags);
cudaError_t cudaStreamDestroy(cudaStream_t stream);
cudaError_t cudaStreamSynchronize(cudaStream_t stream);
cudaError_t cudaStreamQuery(cudaStream_t stream);

cudaError_t cudaEventCreate(cudaEvent_t* event);
cudaError_t cudaEventCreateWithFlags(cudaEvent_t* event, unsigned int flags);
cudaError_t cudaEventRecord(cudaEvent_t event, cudaStream_t stream = 0);
cudaError_t cudaEventSynchronize(cudaEvent_t event);
cudaError_t cudaEventQuery(cudaEvent_t event);
// The result is in milliseconds. The CUDA API needs both events to have been recorded, and created
// without cudaEventDisableTiming.
cudaError_t cudaEventElapsedTime(float* ms, cudaEvent_t start, cudaEvent_t end);
cudaError_t cudaEventDestroy(cudaEvent_t event);
