// One raw frame of the default scene with noise, per worker-thread count: a 10-frame recording
// should take a few seconds at most.

#include <benchmark/benchmark.h>

#include <memory>

#include "recording_generator/frame_synthesizer.h"
#include "recording_generator/radar_layout.h"

using namespace kelvaro::recording;

static void BM_SynthesizeFrame(benchmark::State& state)
{
    SynthesisSettings settings;
    settings.noise_sigma = 10;
    settings.threads = unsigned(state.range(0));
    const FrameSynthesizer synthesizer(defaultScene(settings.geometry), settings);
    std::unique_ptr<std::uint32_t[]> frame(new std::uint32_t[kSamplesPerFrame]);
    std::uint64_t n = 0;
    for (auto _ : state) {
        synthesizer.synthesize(n++, frame.get());
        benchmark::DoNotOptimize(frame.get());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kFrameBytes));
}
BENCHMARK(BM_SynthesizeFrame)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
