// The one stand-in device: the host CPU, described as what it is.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "allocations.h"
#include "gpu_host/device_variable.h"
#include "reset.h"
#include "status.h"
#include "streams.h"
#include "thread_pool.h"

using namespace gpu_host::detail;

// Tears down plans, solver handles, streams, events and memory, then puts registered variables
// back to their initial bytes. An injected error returns before any of this, leaving all state as
// it was.
cudaError_t cudaDeviceReset()
{
    if (cudaError_t injected = injectedRuntimeError("cudaDeviceReset")) {
        return injected;
    }
    destroyAllFftPlans();
    destroyAllSolverHandles();
    destroyAllStreamsAndEvents();
    releaseAllAllocations();
    restoreDeviceVariables();
    // The last error is kept per thread, so only the calling thread's is cleared.
    clearLastError();
    return cudaSuccess;
}

cudaError_t cudaDeviceSynchronize()
{
    if (cudaError_t injected = injectedRuntimeError("cudaDeviceSynchronize")) {
        return injected;
    }
    // There is nothing to wait for, since work has already run by the time it was enqueued.
    return cudaSuccess;
}

cudaError_t cudaGetDeviceCount(int* count)
{
    if (cudaError_t injected = injectedRuntimeError("cudaGetDeviceCount")) {
        return injected;
    }
    // A null output pointer is recorded as well as returned, so cudaGetLastError reports it later
    // too.
    if (count == nullptr) {
        return recordError(cudaErrorInvalidValue);
    }
    *count = 1;
    return cudaSuccess;
}

cudaError_t cudaGetDevice(int* device)
{
    if (cudaError_t injected = injectedRuntimeError("cudaGetDevice")) {
        return injected;
    }
    if (device == nullptr) {
        return recordError(cudaErrorInvalidValue);
    }
    *device = 0;
    return cudaSuccess;
}

cudaError_t cudaSetDevice(int device)
{
    if (cudaError_t injected = injectedRuntimeError("cudaSetDevice")) {
        return injected;
    }
    // Device 0 is the only valid ordinal, so there is no current device to store and cudaGetDevice
    // can answer 0.
    return device == 0 ? cudaSuccess : recordError(cudaErrorInvalidDevice);
}

cudaError_t cudaGetDeviceFlags(unsigned int* flags)
{
    if (cudaError_t injected = injectedRuntimeError("cudaGetDeviceFlags")) {
        return injected;
    }
    if (flags == nullptr) {
        return recordError(cudaErrorInvalidValue);
    }
    *flags = cudaDeviceScheduleAuto | cudaDeviceMapHost;
    return cudaSuccess;
}

// Limits are the CUDA ones the launches enforce; compute capability 0.0 says
// that no GPU architecture is behind the numbers.
cudaError_t cudaGetDeviceProperties(cudaDeviceProp* prop, int device)
{
    if (cudaError_t injected = injectedRuntimeError("cudaGetDeviceProperties")) {
        return injected;
    }
    if (prop == nullptr) {
        return recordError(cudaErrorInvalidValue);
    }
    if (device != 0) {
        return recordError(cudaErrorInvalidDevice);
    }
    // Clears the unused tail of name and any padding, so the record holds no leftover bytes.
    std::memset(prop, 0, sizeof(*prop));
    unsigned int threads = ThreadPool::instance().threadCount();
    std::snprintf(prop->name, sizeof(prop->name), "Host CPU stand-in (no GPU, %u threads)", threads);
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf returns -1 when it cannot answer, and the total is then 0. The cast makes the
    // product a size_t: 4194304 pages of 4096 bytes give 17179869184.
    prop->totalGlobalMem = pages > 0 && pageSize > 0 ? static_cast<std::size_t>(pages) * pageSize : 0;
    prop->sharedMemPerBlock = 48 * 1024;
    prop->regsPerBlock = 0;
    prop->warpSize = 32;
    prop->memPitch = prop->totalGlobalMem;
    // Bounds the product of the three block dimensions, while the array below bounds each one
    // separately.
    prop->maxThreadsPerBlock = 1024;
    prop->maxThreadsDim[0] = 1024;
    prop->maxThreadsDim[1] = 1024;
    prop->maxThreadsDim[2] = 64;
    prop->maxGridSize[0] = 0x7fffffff;
    prop->maxGridSize[1] = 65535;
    prop->maxGridSize[2] = 65535;
    prop->totalConstMem = 64 * 1024;
    prop->major = 0;
    prop->minor = 0;
    // Reports the thread count of the pool, the same number shown in name.
    prop->multiProcessorCount = static_cast<int>(threads);
    prop->canMapHostMemory = 1;
    prop->concurrentKernels = 0;
    prop->unifiedAddressing = 1;
    prop->managedMemory = 1;
    return cudaSuccess;
}
