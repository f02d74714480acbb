// Memory calls of the runtime. Copies and memsets run at once (streams are
// synchronous here); their device side must lie inside one allocation, which
// turns an overrun into cudaErrorInvalidValue instead of silent corruption.
#include <cstdint>
#include <cstring>

#include "allocations.h"
#include "gpu_host/device_variable.h"
#include "gpu_host/fast_paths.h"
#include "status.h"
#include "streams.h"
#include "thread_pool.h"

using namespace gpu_host::detail;

namespace {

// From this size on one thread cannot saturate the memory bus: the work is
// split into pieces of `piece` bytes over the pool.
constexpr std::size_t splitBytes = std::size_t{2} << 20;
constexpr std::size_t piece = std::size_t{256} << 10;

// One copy or memset as the pool threads see it. They share a single instance and only read it,
// each working on its own byte range.
struct Fill {
    char* destination;
    const char* source;  // null for a memset
    int value;
    std::size_t count;
};

// Handles the pieces [first, end) of one Fill. Ranges given to different threads do not overlap,
// so no two threads write the same byte and no lock is needed.
void fillPieces(void* context, unsigned long long first, unsigned long long end)
{
    const Fill& fill = *static_cast<const Fill*>(context);
    const std::size_t begin = first * piece;
    // The last piece may be short and is cut at count. For 2 MiB + 100 bytes, piece 8 starts at
    // 2097152 and would end at 2359296; the cut moves its end to 2097252, so exactly 100 bytes are
    // written.
    const std::size_t stop = end * piece < fill.count ? end * piece : fill.count;
    if (fill.source == nullptr) {
        std::memset(fill.destination + begin, fill.value, stop - begin);
    } else {
        std::memcpy(fill.destination + begin, fill.source + begin, stop - begin);
    }
}

void splitFill(const Fill& fill)
{
    // Rounds up so that a remainder gets a piece of its own: 3 MiB gives 12 pieces, 3 MiB + 1 byte
    // gives 13.
    const unsigned long long pieces = (fill.count + piece - 1) / piece;
    // A chunk of 1 lets each thread claim one piece at a time, so a slow thread delays little. run
    // returns only when all pieces are done, which keeps the caller's temporary Fill alive long
    // enough. The const_cast serves only the void* parameter; fillPieces reads the Fill as const.
    ThreadPool::instance().run(pieces, 1, const_cast<Fill*>(&fill), fillPieces);
}

void copyBytes(void* dst, const void* src, std::size_t count)
{
    // Compared as integers, because ordering pointers into different objects with < has no
    // specified result in C++.
    const auto from = reinterpret_cast<std::uintptr_t>(src);
    const auto to = reinterpret_cast<std::uintptr_t>(dst);
    // Both ranges are half-open, so ranges that merely touch do not overlap: from 100, to 150,
    // count 50 gives 150 < 150, which is false. Overlapping ranges must stay on one thread, since
    // pieces finish in no fixed order and one could overwrite source bytes another has yet to
    // read.
    const bool overlapping = from < to + count && to < from + count;
    if (count < splitBytes || overlapping || !gpu_host::fastPaths()) {
        std::memmove(dst, src, count);
        return;
    }
    splitFill(Fill{static_cast<char*>(dst), static_cast<const char*>(src), 0, count});
}

void setBytes(void* devPtr, int value, std::size_t count)
{
    // A memset has only one range, so unlike copyBytes it needs no overlap test before it is
    // split.
    if (count < splitBytes || !gpu_host::fastPaths()) {
        std::memset(devPtr, value, count);
        return;
    }
    splitFill(Fill{static_cast<char*>(devPtr), nullptr, value, count});
}

cudaError_t checkedCopy(void* dst, const void* src, std::size_t count, cudaMemcpyKind kind)
{
    // The direction is checked before the count, so an unknown kind fails even when there is
    // nothing to copy. A zero count then succeeds whatever the pointers are, null included.
    if (kind < cudaMemcpyHostToHost || kind > cudaMemcpyDefault) {
        return recordError(cudaErrorInvalidMemcpyDirection);
    }
    if (count == 0) {
        return cudaSuccess;
    }
    if (dst == nullptr || src == nullptr) {
        return recordError(cudaErrorInvalidValue);
    }
    // Only a side that the kind names as device memory is looked up among the allocations.
    // cudaMemcpyHostToHost and cudaMemcpyDefault set neither flag, so those copies pass with the
    // null check alone.
    bool deviceSource = kind == cudaMemcpyDeviceToHost || kind == cudaMemcpyDeviceToDevice;
    bool deviceDestination = kind == cudaMemcpyHostToDevice || kind == cudaMemcpyDeviceToDevice;
    if ((deviceSource && !insideAllocation(src, count)) || (deviceDestination && !insideAllocation(dst, count))) {
        return recordError(cudaErrorInvalidValue);
    }
    copyBytes(dst, src, count);
    return cudaSuccess;
}

cudaError_t checkedSet(void* devPtr, int value, std::size_t count)
{
    // Tested before the pointer, so an empty memset succeeds even on null.
    if (count == 0) {
        return cudaSuccess;
    }
    if (devPtr == nullptr || !insideAllocation(devPtr, count)) {
        return recordError(cudaErrorInvalidValue);
    }
    setBytes(devPtr, value, count);
    return cudaSuccess;
}

// Shared by the allocating calls, which differ only in MemoryKind and in the checks they make
// first. A zero size succeeds and yields null, which cudaFree and cudaFreeHost accept in turn.
cudaError_t allocateChecked(void** pointer, std::size_t size, MemoryKind kind)
{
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

cudaError_t cudaMalloc(void** devPtr, std::size_t size)
{
    // A nonzero status means a test has armed a failure for this name. It is asked for before any
    // argument is checked, so an injected failure allocates nothing and leaves *devPtr as it was.
    // The other entry points follow the same order.
    if (cudaError_t injected = injectedRuntimeError("cudaMalloc")) {
        return injected;
    }
    return allocateChecked(devPtr, size, MemoryKind::device);
}

cudaError_t cudaMallocManaged(void** devPtr, std::size_t size, unsigned int flags)
{
    if (cudaError_t injected = injectedRuntimeError("cudaMallocManaged")) {
        return injected;
    }
    // A zero size is refused here, before allocateChecked could accept it. The flags must equal
    // one of the two values; both combined are refused.
    if (size == 0 || (flags != cudaMemAttachGlobal && flags != cudaMemAttachHost)) {
        return recordError(cudaErrorInvalidValue);
    }
    return allocateChecked(devPtr, size, MemoryKind::managed);
}

cudaError_t cudaMallocHost(void** ptr, std::size_t size)
{
    if (cudaError_t injected = injectedRuntimeError("cudaMallocHost")) {
        return injected;
    }
    return allocateChecked(ptr, size, MemoryKind::pinned);
}

cudaError_t cudaHostAlloc(void** pHost, std::size_t size, unsigned int flags)
{
    if (cudaError_t injected = injectedRuntimeError("cudaHostAlloc")) {
        return injected;
    }
    constexpr unsigned int known = cudaHostAllocPortable | cudaHostAllocMapped | cudaHostAllocWriteCombined;
    // The known flags may be combined freely, but any other bit is an error. Once accepted they
    // have no further effect: the memory is pinned just as for cudaMallocHost.
    if ((flags & ~known) != 0) {
        return recordError(cudaErrorInvalidValue);
    }
    return allocateChecked(pHost, size, MemoryKind::pinned);
}

cudaError_t cudaFree(void* devPtr)
{
    if (cudaError_t injected = injectedRuntimeError("cudaFree")) {
        return injected;
    }
    // Freeing null is a successful no-op that never reaches release. The false sets this call
    // apart from cudaFreeHost, which passes true.
    return devPtr == nullptr ? cudaSuccess : recordError(release(devPtr, false));
}

cudaError_t cudaFreeHost(void* ptr)
{
    if (cudaError_t injected = injectedRuntimeError("cudaFreeHost")) {
        return injected;
    }
    return ptr == nullptr ? cudaSuccess : recordError(release(ptr, true));
}

cudaError_t cudaMemcpy(void* dst, const void* src, std::size_t count, cudaMemcpyKind kind)
{
    if (cudaError_t injected = injectedRuntimeError("cudaMemcpy")) {
        return injected;
    }
    return checkedCopy(dst, src, count, kind);
}

cudaError_t cudaMemcpyAsync(void* dst, const void* src, std::size_t count, cudaMemcpyKind kind, cudaStream_t stream)
{
    if (cudaError_t injected = injectedRuntimeError("cudaMemcpyAsync")) {
        return injected;
    }
    // The stream is only validated. The copy itself runs on the calling thread before this
    // returns, so the caller may reuse the source at once.
    if (!isValidStream(stream)) {
        return recordError(cudaErrorInvalidResourceHandle);
    }
    return checkedCopy(dst, src, count, kind);
}

cudaError_t cudaMemset(void* devPtr, int value, std::size_t count)
{
    if (cudaError_t injected = injectedRuntimeError("cudaMemset")) {
        return injected;
    }
    return checkedSet(devPtr, value, count);
}

cudaError_t cudaMemsetAsync(void* devPtr, int value, std::size_t count, cudaStream_t stream)
{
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
cudaError_t checkSymbolCopy(const void* symbol, std::size_t symbolSize, std::size_t count, std::size_t offset)
{
    if (!isDeviceVariable(symbol, symbolSize)) {
        return recordError(cudaErrorInvalidSymbol);
    }
    // Written as a subtraction because offset + count could wrap around. The first test keeps
    // symbolSize - offset from going below zero. With 16 bytes and offset 12, a count of 4 passes
    // and 5 fails; offset 16 passes only with count 0.
    if (offset > symbolSize || count > symbolSize - offset) {
        return recordError(cudaErrorInvalidValue);
    }
    return cudaSuccess;
}
}  // namespace

cudaError_t copyToSymbol(const void* symbol, std::size_t symbolSize, const void* src, std::size_t count,
                         std::size_t offset, cudaMemcpyKind kind)
{
    if (cudaError_t injected = injectedRuntimeError("cudaMemcpyToSymbol")) {
        return injected;
    }
    // Accepts only kinds whose destination can be the device, since the symbol is the destination.
    // copyFromSymbol mirrors this with kinds whose source can be the device.
    if (kind != cudaMemcpyHostToDevice && kind != cudaMemcpyDeviceToDevice && kind != cudaMemcpyDefault) {
        return recordError(cudaErrorInvalidMemcpyDirection);
    }
    if (cudaError_t error = checkSymbolCopy(symbol, symbolSize, count, offset)) {
        return error;
    }
    if (count != 0 && src == nullptr) {
        return recordError(cudaErrorInvalidValue);
    }
    // The source may lie in the same variable, so the ranges can overlap, which memmove permits
    // and memcpy does not.
    std::memmove(static_cast<char*>(const_cast<void*>(symbol)) + offset, src, count);
    return cudaSuccess;
}

cudaError_t copyFromSymbol(void* dst, const void* symbol, std::size_t symbolSize, std::size_t count, std::size_t offset,
                           cudaMemcpyKind kind)
{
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
