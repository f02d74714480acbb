// The frame-wide per-cell launch (192 channels x 32768 cells, grid 8 x 4 x 192
// of 32 x 32 threads) against the same arithmetic as a plain loop, once on one
// thread and once split over as many threads as the launch uses.
//
// Run: cmake --build build-gpuhost --target gpu_host_bench &&
//      build-gpuhost/bench/gpu_host/gpu_host_bench --benchmark_filter=PerCell
#include <benchmark/benchmark.h>

#include <cmath>
#include <thread>
#include <vector>

#include "gpu_api/gpu_api.h"

namespace {

constexpr unsigned int channels = 192;
constexpr unsigned int cellsPerChannel = 128 * 256;
constexpr unsigned int cells = channels * cellsPerChannel;

__global__ void squareLaw(const float2* spectrum, float* power)
{
    unsigned int x = blockIdx.x * blockDim.x + threadIdx.x;
    unsigned int w = gridDim.x * blockDim.x;
    unsigned int i = ((blockIdx.z * gridDim.y + blockIdx.y) * blockDim.y + threadIdx.y) * w + x;
    power[i] = fmaf(spectrum[i].x, spectrum[i].x, spectrum[i].y * spectrum[i].y);
}

void squareLawRange(const float2* spectrum, float* power, unsigned int first, unsigned int end)
{
    for (unsigned int i = first; i < end; ++i) {
        power[i] = std::fma(spectrum[i].x, spectrum[i].x, spectrum[i].y * spectrum[i].y);
    }
}

struct Cube {
    float2* spectrum = nullptr;
    float* power = nullptr;
    Cube()
    {
        cudaMallocManaged(&spectrum, sizeof(float2) * cells);
        cudaMallocManaged(&power, sizeof(float) * cells);
        for (unsigned int i = 0; i < cells; ++i) {
            spectrum[i] = make_float2(static_cast<float>(i % 977), static_cast<float>(i % 613));
        }
    }
    ~Cube()
    {
        cudaFree(spectrum);
        cudaFree(power);
    }
};

void BM_PerCellLaunch(benchmark::State& state)
{
    Cube cube;
    for (auto _ : state) {
        KELVARO_LAUNCH(squareLaw, dim3(8, 4, channels), dim3(32, 32), 0, cube.spectrum, cube.power);
        benchmark::DoNotOptimize(cube.power[cells - 1]);
    }
    state.SetItemsProcessed(state.iterations() * cells);
}
BENCHMARK(BM_PerCellLaunch)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PerCellPlainLoop(benchmark::State& state)
{
    Cube cube;
    for (auto _ : state) {
        squareLawRange(cube.spectrum, cube.power, 0, cells);
        benchmark::DoNotOptimize(cube.power[cells - 1]);
    }
    state.SetItemsProcessed(state.iterations() * cells);
}
BENCHMARK(BM_PerCellPlainLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

// Threads are started per iteration, which costs tens of microseconds against
// milliseconds of work.
void BM_PerCellPlainLoopThreaded(benchmark::State& state)
{
    Cube cube;
    cudaDeviceProp prop;
    cudaGetDeviceProperties(&prop, 0);
    const unsigned int threads = static_cast<unsigned int>(prop.multiProcessorCount);
    for (auto _ : state) {
        std::vector<std::thread> workers;
        const unsigned int share = (cells + threads - 1) / threads;
        for (unsigned int t = 0; t < threads; ++t) {
            unsigned int first = t * share;
            unsigned int end = first + share < cells ? first + share : cells;
            workers.emplace_back(squareLawRange, cube.spectrum, cube.power, first, end);
        }
        for (std::thread& worker : workers) {
            worker.join();
        }
        benchmark::DoNotOptimize(cube.power[cells - 1]);
    }
    state.SetItemsProcessed(state.iterations() * cells);
}
BENCHMARK(BM_PerCellPlainLoopThreaded)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
