// Memory calls of the runtime. Copies and memsets run at once (streams are
// synchronous here); their device side must lie inside one allocation, which
// turns an overrun into cudaErrorInvalidValue instead of silent corruption.
#include <cstring>

#include "allocations.h"
#include "gpu_host/device_variable.h"
#include "status.h"
#include "streams.h"

using namespace gpu_host::detail;

namespace {

cudaError_t checkedCopy(void* dst, const void* src, std::size_t count, cudaMemcpyKind kind) {
    if (kind < cudaMemcpyHostToHost || kind > cudaMemcpyDefault) {
        return recordError(cudaErrorInvalidMemcpyDirection);
    }
    if (count == 0) {
        return cudaSuccess;
    }
    if (dst == nullptr || src == nullptr) {
        return recordError(cudaErrorInvalidValue);
    }
    bool deviceSource = kind == cudaMemcpyDeviceToHost || kind == cudaMemcpyDeviceToDevice;
    bool deviceDestination = kind == cudaMemcpyHostToDevice || kind == cudaMemcpyDeviceToDevice;
    if ((deviceSource && !insideAllocation(src, count)) || (deviceDestination && !insideAllocation(dst, count))) {
        return recordError(cudaErrorInvalidValue);
    }
    std::memmove(dst, src, count);
    return cudaSuccess;
}

cudaError_t checkedSet(void* devPtr, int value, std::size_t count) {
    if (count == 0) {
        return cudaSuccess;
    }
    if (devPtr == nullptr || !insideAllocation(devPtr, count)) {
        return recordError(cudaErrorInvalidValue);
    }
    std::memset(devPtr, value, count);
    return cudaSuccess;
}

cudaError_t allocateChecked(void** pointer, std::size_t size, MemoryKind kind) {
    if (pointer == nullptr) {
        return recordError(cudaErrorInvalidValue);
    }
    if (size == 0) {
        *pointer = nullptr;
        return cudaSuccess;
    }
    return recordError(allocate(pointer, size, kind));
}

}  // namespace

cudaError_t cudaMalloc(void** devPtr, std::size_t size) {
    if (cudaError_t injected = injectedRuntimeError("cudaMalloc")) {
        return injected;
    }
    return allocateChecked(devPtr, size, MemoryKind::device);
}

cudaError_t cudaMallocManaged(void** devPtr, std::size_t size, unsigned int flags) {
    if (cudaError_t injected = injectedRuntimeError("cudaMallocManaged")) {
        return injected;
    }
    if (size == 0 || (flags != cudaMemAttachGlobal && flags != cudaMemAttachHost)) {
        return recordError(cudaErrorInvalidValue);
    }
    return allocateChecked(devPtr, size, MemoryKind::managed);
}

cudaError_t cudaMallocHost(void** ptr, std::size_t size) {
    if (cudaError_t injected = injectedRuntimeError("cudaMallocHost")) {
        return injected;
    }
    return allocateChecked(ptr, size, MemoryKind::pinned);
}

cudaError_t cudaHostAlloc(void** pHost, std::size_t size, unsigned int flags) {
    if (cudaError_t injected = injectedRuntimeError("cudaHostAlloc")) {
        return injected;
    }
    constexpr unsigned int known = cudaHostAllocPortable | cudaHostAllocMapped | cudaHostAllocWriteCombined;
    if ((flags & ~known) != 0) {
        return recordError(cudaErrorInvalidValue);
    }
    return allocateChecked(pHost, size, MemoryKind::pinned);
}

cudaError_t cudaFree(void* devPtr) {
    if (cudaError_t injected = injectedRuntimeError("cudaFree")) {
        return injected;
    }
    return devPtr == nullptr ? cudaSuccess : recordError(release(devPtr, false));
}

cudaError_t cudaFreeHost(void* ptr) {
    if (cudaError_t injected = injectedRuntimeError("cudaFreeHost")) {
        return injected;
    }
    return ptr == nullptr ? cudaSuccess : recordError(release(ptr, true));
}

cudaError_t cudaMemcpy(void* dst, const void* src, std::size_t count, cudaMemcpyKind kind) {
    if (cudaError_t injected = injectedRuntimeError("cudaMemcpy")) {
        return injected;
    }
    return checkedCopy(dst, src, count, kind);
}

cudaError_t cudaMemcpyAsync(void* dst, const void* src, std::size_t count, cudaMemcpyKind kind,
                            cudaStream_t stream) {
    if (cudaError_t injected = injectedRuntimeError("cudaMemcpyAsync")) {
        return injected;
    }
    if (!isValidStream(stream)) {
        return recordError(cudaErrorInvalidResourceHandle);
    }
    return checkedCopy(dst, src, count, kind);
}

cudaError_t cudaMemset(void* devPtr, int value, std::size_t count) {
    if (cudaError_t injected = injectedRuntimeError("cudaMemset")) {
        return injected;
    }
    return checkedSet(devPtr, value, count);
}

cudaError_t cudaMemsetAsync(void* devPtr, int value, std::size_t count, cudaStream_t stream) {
    if (cudaError_t injected = injectedRuntimeError("cudaMemsetAsync")) {
        return injected;
    }
    if (!isValidStream(stream)) {
        return recordError(cudaErrorInvalidResourceHandle);
    }
    return checkedSet(devPtr, value, count);
}

namespace gpu_host::detail {

namespace {
cudaError_t checkSymbolCopy(const void* symbol, std::size_t symbolSize, std::size_t count, std::size_t offset) {
    if (!isDeviceVariable(symbol, symbolSize)) {
        return recordError(cudaErrorInvalidSymbol);
    }
    if (offset > symbolSize || count > symbolSize - offset) {
        return recordError(cudaErrorInvalidValue);
    }
    return cudaSuccess;
}
}  // namespace

cudaError_t copyToSymbol(const void* symbol, std::size_t symbolSize, const void* src, std::size_t count,
                         std::size_t offset, cudaMemcpyKind kind) {
    if (cudaError_t injected = injectedRuntimeError("cudaMemcpyToSymbol")) {
        return injected;
    }
    if (kind != cudaMemcpyHostToDevice && kind != cudaMemcpyDeviceToDevice && kind != cudaMemcpyDefault) {
        return recordError(cudaErrorInvalidMemcpyDirection);
    }
    if (cudaError_t error = checkSymbolCopy(symbol, symbolSize, count, offset)) {
        return error;
    }
    if (count != 0 && src == nullptr) {
        return recordError(cudaErrorInvalidValue);
    }
    std::memmove(static_cast<char*>(const_cast<void*>(symbol)) + offset, src, count);
    return cudaSuccess;
}

cudaError_t copyFromSymbol(void* dst, const void* symbol, std::size_t symbolSize, std::size_t count,
                           std::size_t offset, cudaMemcpyKind kind) {
    if (cudaError_t injected = injectedRuntimeError("cudaMemcpyFromSymbol")) {
        return injected;
    }
    if (kind != cudaMemcpyDeviceToHost && kind != cudaMemcpyDeviceToDevice && kind != cudaMemcpyDefault) {
        return recordError(cudaErrorInvalidMemcpyDirection);
    }
    if (cudaError_t error = checkSymbolCopy(symbol, symbolSize, count, offset)) {
        return error;
    }
    if (count != 0 && dst == nullptr) {
        return recordError(cudaErrorInvalidValue);
    }
    std::memmove(dst, static_cast<const char*>(symbol) + offset, count);
    return cudaSuccess;
}

}  // namespace gpu_host::detail
