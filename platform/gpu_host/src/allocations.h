// Book of the live allocations of the stand-in device. Device, managed and
// pinned memory are all zero-filled anonymous host mappings; the book lets
// copies and memsets check that their device side lies inside one allocation,
// and lets a device reset release everything.
#pragma once

#include <cstddef>

#include "gpu_host/runtime.h"

namespace gpu_host::detail {

enum class MemoryKind { device, managed, pinned };

cudaError_t allocate(void** pointer, std::size_t size, MemoryKind kind);
// Releases an allocation of one of the given kinds (pinned, or device/managed).
cudaError_t release(void* pointer, bool pinned);
// True when [pointer, pointer + size) lies inside one live allocation.
bool insideAllocation(const void* pointer, std::size_t size);
void releaseAllAllocations();

}  // namespace gpu_host::detail
