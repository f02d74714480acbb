/*
 * Brackets default-stream work between two events; start has to be called before stop, and elapsed
 * and print repeat the last result of stop, 0 before the first.
 */
#include "utils/stopwatch.h"

#include "utils/cuda_check.h"

#include <cstdio>

Stopwatch::Stopwatch()
{
    CHECK_CUDA(cudaEventCreate(&start_event));
    CHECK_CUDA(cudaEventCreate(&stop_event));
}

Stopwatch::~Stopwatch()
{
    cudaEventDestroy(start_event);
    cudaEventDestroy(stop_event);
}

void Stopwatch::start()
{
    CHECK_CUDA(cudaEventRecord(start_event, 0));
}

float Stopwatch::stop()
{
    CHECK_CUDA(cudaEventRecord(stop_event, 0));
    // The elapsed time can be read only once both events have completed.
    CHECK_CUDA(cudaEventSynchronize(stop_event));
    CHECK_CUDA(cudaEventElapsedTime(&elapsed_time, start_event, stop_event));
    return elapsed_time;
}

float Stopwatch::elapsed() const
{
    return elapsed_time;
}

void Stopwatch::print(const char* label) const
{
    std::printf("%s elapsed = %fms\n", label, static_cast<double>(elapsed_time));
}
