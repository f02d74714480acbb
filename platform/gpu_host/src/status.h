// How every stand-in call reports failure: runtime errors become the calling
// thread's last error, as in the CUDA runtime, and an armed test failure
// replaces the call's work.
#pragma once

#include "gpu_host/failure_injection.h"
#include "gpu_host/fft.h"
#include "gpu_host/runtime.h"
#include "gpu_host/solver.h"

namespace gpu_host::detail {

cudaError_t recordError(cudaError_t error);
void clearLastError();

inline cudaError_t injectedRuntimeError(const char* function)
{
    return recordError(static_cast<cudaError_t>(injectedStatus(function)));
}
inline cufftResult injectedFftResult(const char* function)
{
    return static_cast<cufftResult>(injectedStatus(function));
}
inline cusolverStatus_t injectedSolverStatus(const char* function)
{
    return static_cast<cusolverStatus_t>(injectedStatus(function));
}

}  // namespace gpu_host::detail
