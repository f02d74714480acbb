// Test seam: make a chosen runtime, cuFFT or cuSOLVER call fail. Only tests
// call these; the product never does.
#pragma once

#include <string>

namespace gpu_host {

// The nth call of `function` from now on (1 = the next one), named as in the
// API (e.g. "cudaMalloc", "cufftPlan1d", "cusolverDnSpotrf"), returns `status`
// without doing its work. Several failures may be armed at once.
void failCall(const std::string& function, unsigned int nth, int status);

// Disarms every failure not yet triggered.
void clearCallFailures();

namespace detail {
// The status armed for this call of `function`, or 0.
int injectedStatus(const char* function);
}  // namespace detail

}  // namespace gpu_host
