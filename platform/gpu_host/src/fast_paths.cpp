/*
 * Keeps a process-wide switch, initially on, that threads can read and set without a lock.
 */
#include "gpu_host/fast_paths.h"

#include <atomic>

namespace gpu_host {
namespace {
std::atomic<bool> fastPathsOn{true};
}

void setFastPaths(bool on)
{
    fastPathsOn.store(on, std::memory_order_relaxed);
}

bool fastPaths()
{
    return fastPathsOn.load(std::memory_order_relaxed);
}

}  // namespace gpu_host
