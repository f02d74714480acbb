// The whole dsp_server chain per frame on generated frames of about 100 and about 1000
// detections, next to bare FFTW doing only the channel transform of the same 192 x 128 x 256 cube.
// It publishes, so it runs in a private network namespace of its own (root needed).
//
//   build-release/bench/dsp_server/dsp_chain_bench

#include "frame_synthesizer.h"
#include "radar_layout.h"
#include "recording_files.h"
#include "radar_processor.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <Poco/Channel.h>
#include <Poco/Logger.h>
#include <Poco/Message.h>
#include <Poco/Util/Application.h>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace kelvaro::recording;

namespace {

class BenchApplication : public Poco::Util::Application {
public:
    BenchApplication()
    {
        config().setString("peakval", "peakval.txt");
        config().setBool("read_file", true);
        config().setBool("silent", true);
    }
};

// Keeps the detection count of the last "Frame %u process time" line.
class DetectionCount : public Poco::Channel {
public:
    void log(const Poco::Message& message) override
    {
        const std::string& text = message.getText();
        const auto dash = text.rfind(" - ");
        if (text.rfind("Frame ", 0) == 0 && dash != std::string::npos) {
            last = std::stoul(text.substr(dash + 3));
        }
    }
    unsigned long last = 0;
};

struct Chain {
    BenchApplication app;
    std::unique_ptr<RadarProcessor> processor;
    Poco::AutoPtr<DetectionCount> count{new DetectionCount};
    std::string frame_100;
    std::string frame_1000;
};

std::string synthesize(const std::vector<Target>& targets)
{
    SynthesisSettings settings;
    settings.noise_sigma = 10;
    settings.threads = 4;
    std::string bytes(kFrameBytes, '\0');
    FrameSynthesizer(targets, settings).synthesize(0, reinterpret_cast<uint32_t*>(bytes.data()));
    return bytes;
}

Chain& chain()
{
    static Chain* c = [] {
        auto* made = new Chain;
        writePeakValFile("peakval.txt", {});
        Poco::Logger::get("RadarProcessor").setChannel(made->count);
        Poco::Logger::get("RadarProcessor").setLevel(Poco::Message::PRIO_INFORMATION);
        made->processor = std::make_unique<RadarProcessor>(made->app);
        if (made->processor->initialize() != 0) {
            std::fprintf(stderr, "RadarProcessor did not initialise\n");
            std::exit(1);
        }
        // Four targets between bins: their leakage yields about 100 detections. Seven targets
        // fifty times stronger: about 1000.
        std::vector<Target> few;
        for (int i = 0; i < 4; ++i) {
            few.push_back({12.0 + 17.3 * i, -6.1 + 7.7 * i, -30.0 + 21.0 * i, 2.0 * i, 40, 0});
        }
        std::vector<Target> many;
        for (int i = 0; i < 7; ++i) {
            many.push_back({8.1 + 8.37 * i, -2.3 + 0.57 * (i % 9), -40.0 + 8.3 * i, 0.0, 2000, 0});
        }
        made->frame_100 = synthesize(few);
        made->frame_1000 = synthesize(many);
        return made;
    }();
    return *c;
}

void runChain(benchmark::State& state, const std::string& frame)
{
    Chain& c = chain();
    std::istringstream stream(frame);
    for (auto _ : state) {
        stream.clear();
        stream.seekg(0);
        benchmark::DoNotOptimize(c.processor->frameFromFile(stream));
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["detections"] = static_cast<double>(c.count->last);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_ChainAbout100Detections(benchmark::State& state)
{
    runChain(state, chain().frame_100);
}

void BM_ChainAbout1000Detections(benchmark::State& state)
{
    runChain(state, chain().frame_1000);
}

void BM_BareFftwChannelTransform(benchmark::State& state)
{
    fftwf_init_threads();
    fftwf_plan_with_nthreads(static_cast<int>(std::thread::hardware_concurrency()));
    const int n[2] = {128, 256};
    const int cells = 128 * 256;
    auto* cube = fftwf_alloc_complex(static_cast<std::size_t>(cells) * 192);
    fftwf_plan plan = fftwf_plan_many_dft(2, n, 192, cube, nullptr, 1, cells, cube, nullptr, 1, cells, FFTW_FORWARD,
                                          FFTW_ESTIMATE);
    for (std::size_t i = 0; i < static_cast<std::size_t>(cells) * 192; ++i) {
        cube[i][0] = static_cast<float>(i % 97);
        cube[i][1] = static_cast<float>(i % 89);
    }
    for (auto _ : state) {
        fftwf_execute(plan);
        benchmark::ClobberMemory();
    }
    fftwf_destroy_plan(plan);
    fftwf_free(cube);
}

}  // namespace

BENCHMARK(BM_BareFftwChannelTransform)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChainAbout100Detections)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChainAbout1000Detections)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    if (unshare(CLONE_NEWNET) != 0 ||
        std::system("ip link set lo up && ip route add 255.255.255.255/32 dev lo") != 0) {
        std::fprintf(stderr, "dsp_chain_bench: cannot enter a private network namespace (run as root)\n");
        return 1;
    }
    // The processor writes its log directory and calibration file in the working directory.
    const fs::path scratch = fs::temp_directory_path() / ("dsp_chain_bench_" + std::to_string(getpid()));
    fs::create_directories(scratch);
    fs::current_path(scratch);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(scratch);
    return 0;
}
