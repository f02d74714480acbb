// Cooperative execution of one thread block on the calling OS thread: every
// thread of the block is a fiber with its own stack, and __syncthreads hands
// over to the next fiber. A barrier is passed when every fiber still running
// has reached it.
#pragma once

#include "gpu_host/vector_types.h"

namespace gpu_host::detail {

// Runs run(context) once per thread of `block`, with threadIdx set for each.
void runBlockAsFibers(const dim3& block, void* context, void (*run)(void*));

// Inside runBlockAsFibers: suspends the current fiber until every other live
// fiber of its block has reached a barrier or ended. Returns false when no
// block is running as fibers on this thread.
bool reachBlockBarrier();

}  // namespace gpu_host::detail
