// The stand-in's fast paths: memsets and copies split over the thread pool,
// FFT store callbacks called directly, per-cell kernels run as vectorisable
// loops and cooperative kernels run by their host versions. They compute the
// same bits as the plain paths (a grid thread per call, fibers, callbacks
// through their pointers); switching them off is for tests that prove it.
#pragma once

namespace gpu_host {

// On unless switched off here. Not to be changed while GPU work runs.
void setFastPaths(bool on);
bool fastPaths();

}  // namespace gpu_host
