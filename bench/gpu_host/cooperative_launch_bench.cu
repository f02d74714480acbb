// A cooperative launch shaped like the per-detection peak search: one block of
// 256 x 3 threads per detection, a shared-memory arg-max with a barrier per
// level, for the largest frame (4092 detections).
//
// Run: cmake --build build-gpuhost --target gpu_host_bench &&
//      build-gpuhost/bench/gpu_host/gpu_host_bench --benchmark_filter=Cooperative
#include <benchmark/benchmark.h>

#include "gpu_api/gpu_api.h"

namespace {

constexpr unsigned int detections = 4092;

__global__ void rowPeaks(const float* rows, float* peaks, int* indices)
{
    __shared__ float value[768];
    __shared__ int index[768];
    const unsigned int k = threadIdx.x;
    const unsigned int h = threadIdx.y;
    const unsigned int q = blockIdx.z * blockDim.y + h;
    value[h * 256 + k] = rows[q * 256 + k];
    index[h * 256 + k] = static_cast<int>(k);
    __syncthreads();
    for (unsigned int s = blockDim.x / 2; s > 0; s /= 2) {
        if (k < s && value[h * 256 + k + s] > value[h * 256 + k]) {
            value[h * 256 + k] = value[h * 256 + k + s];
            index[h * 256 + k] = index[h * 256 + k + s];
        }
        __syncthreads();
    }
    if (k == 0) {
        peaks[q] = value[h * 256];
        indices[q] = index[h * 256];
    }
}

void BM_CooperativePeakSearch(benchmark::State& state)
{
    float* rows = nullptr;
    float* peaks = nullptr;
    int* indices = nullptr;
    cudaMallocManaged(&rows, sizeof(float) * detections * 768);
    cudaMallocManaged(&peaks, sizeof(float) * detections * 3);
    cudaMallocManaged(&indices, sizeof(int) * detections * 3);
    for (unsigned int i = 0; i < detections * 768; ++i) {
        rows[i] = static_cast<float>((i * 2654435761u) % 10007u);
    }
    for (auto _ : state) {
        KELVARO_LAUNCH_COOP(rowPeaks, dim3(1, 1, detections), dim3(256, 3), 0, rows, peaks, indices);
        benchmark::DoNotOptimize(indices[0]);
    }
    state.SetItemsProcessed(state.iterations() * detections * 768);
    cudaFree(rows);
    cudaFree(peaks);
    cudaFree(indices);
}
BENCHMARK(BM_CooperativePeakSearch)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
