// The channel FFT of a frame: 192 transforms of 128 x 256 points with the
// row-swapping store callback, against bare FFTW (threaded, same planner
// flags) on the same cube without a callback.
//
// Run: cmake --build build-gpuhost --target gpu_host_bench &&
//      build-gpuhost/bench/gpu_host/gpu_host_bench --benchmark_filter=ChannelFft
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <thread>

#include "gpu_api/gpu_api.h"

namespace {

constexpr int channels = 192;
constexpr int rows = 128;
constexpr int cols = 256;
constexpr std::size_t cells = static_cast<std::size_t>(channels) * rows * cols;

__device__ void swapHalves(void* dataOut, size_t offset, cufftComplex element, void* callerInfo, void* shared)
{
    (void)dataOut;
    (void)shared;
    static_cast<cufftComplex*>(callerInfo)[offset ^ 16384] = element;
}

KELVARO_DEVICE_VAR(cufftCallbackStoreC, benchStoreCallback, swapHalves);

void fill(cufftComplex* data)
{
    for (std::size_t i = 0; i < cells; ++i) {
        data[i] = make_cuComplex(std::sin(0.001f * static_cast<float>(i % 4099)), static_cast<float>(i % 7) - 3.0f);
    }
}

void BM_ChannelFftWithStoreCallback(benchmark::State& state)
{
    cufftComplex* bank = nullptr;
    cufftComplex* fft = nullptr;
    cudaMallocManaged(&bank, sizeof(cufftComplex) * cells);
    cudaMallocManaged(&fft, sizeof(cufftComplex) * cells);
    fill(bank);
    cufftHandle plan;
    int sizes[2] = {rows, cols};
    cufftPlanMany(&plan, 2, sizes, nullptr, 1, 0, nullptr, 1, 0, CUFFT_C2C, channels);
    cufftCallbackStoreC callback = nullptr;
    cudaMemcpyFromSymbol(&callback, benchStoreCallback, sizeof(callback), 0, cudaMemcpyDeviceToHost);
    void* callerInfo[1] = {fft};
    cufftXtSetCallback(plan, reinterpret_cast<void**>(&callback), CUFFT_CB_ST_COMPLEX, callerInfo);
    for (auto _ : state) {
        cufftExecC2C(plan, bank, bank, CUFFT_FORWARD);
        benchmark::DoNotOptimize(fft[cells - 1]);
    }
    cufftDestroy(plan);
    cudaFree(bank);
    cudaFree(fft);
}
BENCHMARK(BM_ChannelFftWithStoreCallback)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ChannelFftBareFftw(benchmark::State& state)
{
    auto* cube = static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * cells));
    fill(reinterpret_cast<cufftComplex*>(cube));
    fftwf_init_threads();
    fftwf_plan_with_nthreads(static_cast<int>(std::thread::hardware_concurrency()));
    int sizes[2] = {rows, cols};
    fftwf_plan plan = fftwf_plan_many_dft(2, sizes, channels, cube, nullptr, 1, rows * cols, cube, nullptr, 1,
                                          rows * cols, FFTW_FORWARD, FFTW_ESTIMATE);
    for (auto _ : state) {
        fftwf_execute(plan);
        benchmark::DoNotOptimize(cube[cells - 1][0]);
    }
    fftwf_destroy_plan(plan);
    fftwf_free(cube);
}
BENCHMARK(BM_ChannelFftBareFftw)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
