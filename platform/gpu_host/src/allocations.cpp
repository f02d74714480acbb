/*
 * Maps anonymous pages for each allocation and keeps an ordered map from start address to size and
 * kind. Releases and range checks look addresses up there, and one mutex guards the map.
 */
#include "allocations.h"

#include <sys/mman.h>

#include <cstdint>
#include <iterator>
#include <map>
#include <mutex>

namespace gpu_host::detail {
namespace {

struct Allocation {
    std::size_t size;
    // munmap needs the rounded length, while range checks use the requested size.
    std::size_t mappedSize;
    MemoryKind kind;
};

std::mutex bookMutex;
std::map<std::uintptr_t, Allocation>& book()
{
    static std::map<std::uintptr_t, Allocation> allocations;
    return allocations;
}

// Rounds up to whole pages: 1 gives 4096 and 4097 gives 8192. Zero stays 0, which mmap rejects, so
// allocate then reports cudaErrorMemoryAllocation.
std::size_t pageRounded(std::size_t size)
{
    constexpr std::size_t page = 4096;
    return (size + page - 1) / page * page;
}

}  // namespace

cudaError_t allocate(void** pointer, std::size_t size, MemoryKind kind)
{
    std::size_t mappedSize = pageRounded(size);
    void* memory = mmap(nullptr, mappedSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        return cudaErrorMemoryAllocation;
    }
    std::lock_guard<std::mutex> lock(bookMutex);
    book()[reinterpret_cast<std::uintptr_t>(memory)] = Allocation{size, mappedSize, kind};
    *pointer = memory;
    return cudaSuccess;
}

cudaError_t release(void* pointer, bool pinned)
{
    std::size_t mappedSize = 0;
    {
        std::lock_guard<std::mutex> lock(bookMutex);
        auto it = book().find(reinterpret_cast<std::uintptr_t>(pointer));
        // Only the exact start address is accepted, and only with the matching kind.
        if (it == book().end() || (it->second.kind == MemoryKind::pinned) != pinned) {
            return cudaErrorInvalidValue;
        }
        mappedSize = it->second.mappedSize;
        book().erase(it);
    }
    // The entry is erased before unmapping; otherwise another thread could be given the same
    // address and have its new entry erased.
    munmap(pointer, mappedSize);
    return cudaSuccess;
}

bool insideAllocation(const void* pointer, std::size_t size)
{
    auto address = reinterpret_cast<std::uintptr_t>(pointer);
    std::lock_guard<std::mutex> lock(bookMutex);
    // The first entry above the address; the one before it is the only candidate to contain it.
    auto it = book().upper_bound(address);
    if (it == book().begin()) {
        return false;
    }
    it = std::prev(it);
    std::uintptr_t offset = address - it->first;
    // Subtracting avoids overflow in offset + size. With 100 bytes allocated and offset 40, up to
    // 60 pass.
    return offset <= it->second.size && size <= it->second.size - offset;
}

void releaseAllAllocations()
{
    std::map<std::uintptr_t, Allocation> released;
    {
        // Swapping empties the book under the lock, so the unmapping can run without it.
        std::lock_guard<std::mutex> lock(bookMutex);
        released.swap(book());
    }
    for (const auto& [address, allocation] : released) {
        munmap(reinterpret_cast<void*>(address), allocation.mappedSize);
    }
}

}  // namespace gpu_host::detail
