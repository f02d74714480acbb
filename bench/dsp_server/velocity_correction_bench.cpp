// The velocity correction alone, on a processor whose frame holds 300 or 3000 kept detections: a
// static scene seen from a sensor moving at 10 m/s, plus a few movers. Each iteration starts from
// the records and the cleared cluster table the chain hands over.
//
//   build-release/bench/dsp_server/dsp_velocity_correction_bench

#include "gpu/radar_processor.h"
#include "recording_generator/recording_files.h"

#include <benchmark/benchmark.h>

#include <Poco/Logger.h>
#include <Poco/Message.h>
#include <Poco/Util/Application.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class BenchApplication : public Poco::Util::Application {
public:
    BenchApplication()
    {
        config().setString("peakval", "peakval.txt");
        config().setBool("read_file", true);  // no capture devices
        config().setBool("silent", true);
    }
};

struct Correction {
    BenchApplication app;
    std::unique_ptr<RadarProcessor> processor;
    cudaStream_t stream = nullptr;
};

Correction& correction()
{
    static Correction* c = [] {
        auto* made = new Correction;
        kelvaro::recording::writePeakValFile("peakval.txt", {});
        Poco::Logger::get("RadarProcessor").setLevel(Poco::Message::PRIO_WARNING);
        made->processor = std::make_unique<RadarProcessor>(made->app);
        if (made->processor->initialize() != 0 ||
            cudaStreamCreateWithFlags(&made->stream, cudaStreamNonBlocking) != cudaSuccess) {
            std::fprintf(stderr, "RadarProcessor did not initialise\n");
            std::exit(1);
        }
        return made;
    }();
    return *c;
}

// n detections: static points over -60..60 degrees for a sensor moving at 10 m/s along azimuth 0,
// every tenth one a mover 5 m/s faster.
std::vector<detection> frame(int n)
{
    std::vector<detection> detections(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        detection& d = detections[static_cast<std::size_t>(i)];
        d.id = i;
        d.range = 15.0f + static_cast<float>((i * 37) % 70);
        d.azimuth = -60.0f + 120.0f * static_cast<float>(i) / static_cast<float>(n);
        const float a = static_cast<float>(d.azimuth * M_PI / 180.0);
        d.velocity = -10.0f * std::cos(a) + (i % 10 == 0 ? 5.0f : 0.0f);
        d.snr = 20.0f;
        d.x = d.range * std::cos(a);
        d.y = -d.range * std::sin(a);
        d.ground_velocity = NAN;
    }
    return detections;
}

void BM_VelocityCorrection(benchmark::State& state)
{
    Correction& c = correction();
    const int n = static_cast<int>(state.range(0));
    const std::vector<detection> records = frame(n);
    const int max_clusters = c.app.config().getInt("rvc_max_clusters");
    int result = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(records.begin(), records.end(), c.processor->deviceDetections());
        std::copy(records.begin(), records.end(), c.processor->hostDetections());
        std::fill(c.processor->clusters(), c.processor->clusters() + max_clusters, cluster{});
        state.ResumeTiming();
        result = c.processor->runVelocityCorrection(n, &c.stream);
    }
    if (result != 0) {
        state.SkipWithError("the correction did not complete");
    }
    state.counters["vs_x"] = c.processor->frameMetadata().vs_x;
    state.counters["clusters"] = c.processor->frameMetadata().num_clusters;
}

}  // namespace

BENCHMARK(BM_VelocityCorrection)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    // The processor writes its log directory and calibration file in the working directory.
    const fs::path scratch = fs::temp_directory_path() / ("dsp_correction_bench_" + std::to_string(getpid()));
    fs::create_directories(scratch);
    fs::current_path(scratch);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(scratch);
    return 0;
}
