// The stand-in's fast paths: memsets and copies split over the thread pool,
// FFT store callbacks called directly, and kernels run by their host versions
// (vectorisable loops over the grid, block reductions without fibers). They
// compute the same bits as the plain paths (a call per grid thread, fibers,
// callbacks through their pointers); switching them off is for tests that
// prove it.
#pragma once

namespace gpu_host {

// On unless switched off here. Not to be changed while GPU work runs.
void setFastPaths(bool on);
bool fastPaths();

}  // namespace gpu_host
