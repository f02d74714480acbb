// Stream and event handles of the stand-in device.
#pragma once

#include "gpu_host/runtime.h"

namespace gpu_host::detail {

// The default stream (0), the legacy and per-thread handles, and live streams.
bool isValidStream(cudaStream_t stream);
void destroyAllStreamsAndEvents();

}  // namespace gpu_host::detail
