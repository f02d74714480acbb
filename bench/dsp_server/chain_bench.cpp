// The whole dsp_server chain per frame on generated frames of about 100 and about 1000
// detections and on a frame of a sensor moving through a static scene (where the velocity
// correction runs to the end); the replay's frame read, the grabber's frame copy and the
// range-Doppler stages one by one on the same shapes; and bare FFTW doing only the channel
// transform of the same 192 x 128 x 256 cube. All are timed in turn within every round, so that a
// machine whose load changes weighs on all of them alike; the table gives medians over the rounds
// and their ratio to bare FFTW, then the medians of every stage method of the whole frames.
//
// It publishes, so it runs in a private network namespace of its own (root needed):
//
//   build-release/bench/dsp_server/dsp_chain_bench [rounds]

#include "gpu/chain_launches.h"
#include "gpu/radar_processor.h"
#include "gpu/raw_frame_stream.h"
#include "gpu/store_callback_pointers.h"
#include "kernels/chain_geometry.h"
#include "kernels/device_accessors.h"
#include "recording_generator/ego_motion.h"
#include "recording_generator/frame_synthesizer.h"
#include "recording_generator/radar_layout.h"
#include "recording_generator/recording_files.h"

#include <fftw3.h>

#include <Poco/Channel.h>
#include <Poco/Logger.h>
#include <Poco/Message.h>
#include <Poco/Util/Application.h>

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace kelvaro::recording;

namespace {

constexpr unsigned int kCells = kMapCells;
constexpr std::size_t kCubeCells = static_cast<std::size_t>(::kChannels) * kCells;

class BenchApplication : public Poco::Util::Application {
public:
    BenchApplication()
    {
        config().setString("peakval", "peakval.txt");
        config().setBool("read_file", true);  // frames are replayed, no capture devices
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

std::string synthesize(const std::vector<Target>& targets)
{
    SynthesisSettings settings;
    settings.noise_sigma = 10;
    settings.threads = 4;
    std::string bytes(kFrameBytes, '\0');
    FrameSynthesizer(targets, settings).synthesize(0, reinterpret_cast<uint32_t*>(bytes.data()));
    return bytes;
}

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "dsp_chain_bench: %s failed\n", what);
        std::exit(1);
    }
}

// The range-Doppler stages of the chain on buffers of their own, with the chain's launch shapes.
struct Stages {
    uint32_t* raw = nullptr;
    cufftComplex* bank = nullptr;
    cufftComplex* fft = nullptr;
    float* window = nullptr;
    cufftComplex* calibration = nullptr;
    float* power = nullptr;
    float* sum = nullptr;
    cufftHandle plan = 0;
    cufftCallbackStoreC store = nullptr;
    const dim3 block{32, 32, 1};
    const dim3 frameGrid{8, 4, ::kChannels};
    const dim3 channelGrid{8, 4, 1};

    explicit Stages(const std::string& frame)
    {
        check(cudaMallocManaged(&raw, kFrameBytes) == cudaSuccess, "raw allocation");
        check(cudaMallocManaged(&bank, kCubeCells * sizeof(cufftComplex)) == cudaSuccess, "bank allocation");
        check(cudaMallocManaged(&fft, kCubeCells * sizeof(cufftComplex)) == cudaSuccess, "fft allocation");
        check(cudaMallocManaged(&power, kCubeCells * sizeof(float)) == cudaSuccess, "power allocation");
        check(cudaMallocManaged(&window, kCells * sizeof(float)) == cudaSuccess, "window allocation");
        check(cudaMallocManaged(&sum, kCells * sizeof(float)) == cudaSuccess, "sum allocation");
        check(cudaMallocManaged(&calibration, ::kChannels * sizeof(cufftComplex)) == cudaSuccess,
              "calibration allocation");
        std::copy(frame.begin(), frame.end(), reinterpret_cast<char*>(raw));
        for (unsigned int i = 0; i < kCells; ++i) {
            window[i] = 0.5f + 0.5f * static_cast<float>(i % kMapCols) / kMapCols;
        }
        for (unsigned int c = 0; c < ::kChannels; ++c) {
            calibration[c] = make_cuFloatComplex(1.0f - 0.001f * static_cast<float>(c), 0.002f * static_cast<float>(c));
        }
        int n[2] = {kMapRows, kMapCols};
        check(cufftPlanMany(&plan, 2, n, nullptr, 1, 0, nullptr, 1, 0, CUFFT_C2C, ::kChannels) == CUFFT_SUCCESS,
              "channel plan");
        fetchChannelStoreCallback(&store);
        void* callerInfo[] = {fft};
        check(cufftXtSetCallback(plan, reinterpret_cast<void**>(&store), CUFFT_CB_ST_COMPLEX, callerInfo) ==
                  CUFFT_SUCCESS,
              "channel callback");
    }

    void frameToChannels() { launchFrameToChannels(frameGrid, block, 0, raw, bank, window, calibration); }
    void channelFft() { check(cufftExecC2C(plan, bank, bank, CUFFT_FORWARD) == CUFFT_SUCCESS, "channel FFT"); }
    void squareLaw() { launchSquareLawDetector(frameGrid, block, 0, fft, power); }
    void channelSum()
    {
        check(cudaMemset(sum, 0, kCells * sizeof(float)) == cudaSuccess, "sum clear");
        launchChannelSum(channelGrid, block, 0, sum, power, ::kChannels, kCells);
    }
};

struct BareFftw {
    fftwf_complex* cube = nullptr;
    fftwf_plan plan = nullptr;

    BareFftw()
    {
        fftwf_init_threads();
        fftwf_plan_with_nthreads(static_cast<int>(std::thread::hardware_concurrency()));
        const int n[2] = {kMapRows, kMapCols};
        cube = fftwf_alloc_complex(kCubeCells);
        plan = fftwf_plan_many_dft(2, n, ::kChannels, cube, nullptr, 1, kCells, cube, nullptr, 1, kCells, FFTW_FORWARD,
                                   FFTW_ESTIMATE);
        for (std::size_t i = 0; i < kCubeCells; ++i) {
            cube[i][0] = static_cast<float>(i % 97);
            cube[i][1] = static_cast<float>(i % 89);
        }
    }
    ~BareFftw()
    {
        fftwf_destroy_plan(plan);
        fftwf_free(cube);
    }
    void run() { fftwf_execute(plan); }
};

struct Series {
    std::string name;
    std::function<void()> run;
    std::vector<double> ms;
    unsigned long detections = 0;
    bool replayStage = true;  // a stage of every replayed frame
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

bool isWholeFrame(const Series& series)
{
    return series.name.rfind("whole frame", 0) == 0;
}

// Medians of every stage method of the whole-frame series, one column per series.
using StageRecords = std::vector<std::vector<std::array<double, kFrameStages>>>;

void printStageTable(const std::vector<Series>& series, const StageRecords& stageMs)
{
    std::printf("\n%-44s", "stage methods of a whole frame, median ms");
    for (const Series& s : series) {
        if (isWholeFrame(s)) {
            // "whole frame, about 100 detections" -> "about 100"
            std::string label = s.name.substr(std::string("whole frame, ").size());
            label = label.substr(0, std::min(label.find(" detections"), label.find(',')));
            std::printf(" %14s", label.c_str());
        }
    }
    std::printf("\n");
    for (std::size_t stage = 0; stage < kFrameStages; ++stage) {
        std::printf("%-44s", frameStageName(static_cast<FrameStage>(stage)));
        for (std::size_t i = 0; i < series.size(); ++i) {
            if (isWholeFrame(series[i])) {
                std::vector<double> ms;
                for (const auto& frame : stageMs[i]) {
                    ms.push_back(frame[stage]);
                }
                std::printf(" %14.2f", median(ms));
            }
        }
        std::printf("\n");
    }
}

double timeMs(const std::function<void()>& run)
{
    const auto t0 = std::chrono::steady_clock::now();
    run();
    check(cudaDeviceSynchronize() == cudaSuccess, "synchronisation");
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

std::string loadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one;
    in >> one;
    return one;
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 30;
    if (rounds < 1) {
        std::fprintf(stderr, "usage: dsp_chain_bench [rounds >= 1]\n");
        return 64;
    }
    if (unshare(CLONE_NEWNET) != 0 || std::system("ip link set lo up && ip route add 255.255.255.255/32 dev lo") != 0) {
        std::fprintf(stderr, "dsp_chain_bench: cannot enter a private network namespace (run as root)\n");
        return 1;
    }
    // The processor writes its log directory and calibration file in the working directory.
    const fs::path scratch = fs::temp_directory_path() / ("dsp_chain_bench_" + std::to_string(getpid()));
    fs::create_directories(scratch);
    fs::current_path(scratch);
    writePeakValFile("peakval.txt", {});

    // Four targets between bins: their leakage yields about 100 detections. Seven targets fifty
    // times stronger: about 1000.
    std::vector<Target> few;
    for (int i = 0; i < 4; ++i) {
        few.push_back({12.0 + 17.3 * i, -6.1 + 7.7 * i, -30.0 + 21.0 * i, 2.0 * i, 40, 0});
    }
    std::vector<Target> many;
    for (int i = 0; i < 7; ++i) {
        many.push_back({8.1 + 8.37 * i, -2.3 + 0.57 * (i % 9), -40.0 + 8.3 * i, 0.0, 2000, 0});
    }
    const std::string frame100 = synthesize(few);
    const std::string frame1000 = synthesize(many);
    EgoMotionScene moving;
    moving.sensor_vx_mps = 8.0;
    moving.sensor_vy_mps = 1.5;
    moving.scatterers = staticScatterers(120, 50, 15, 80, 60);
    moving.scatterers.push_back(mover(30, -20, -6, 0, 60));
    moving.scatterers.push_back(mover(45, 15, 0, 5, 60));
    const std::string frameMoving = synthesize(targetsAt(moving, 0));

    BenchApplication app;
    Poco::AutoPtr<DetectionCount> count(new DetectionCount);
    Poco::Logger::get("RadarProcessor").setChannel(count);
    Poco::Logger::get("RadarProcessor").setLevel(Poco::Message::PRIO_INFORMATION);
    auto processor = std::make_unique<RadarProcessor>(app);
    check(processor->initialize() == 0, "RadarProcessor initialisation");
    Stages stages(frame100);
    BareFftw bare;

    // Frames are replayed from files, as dsp_server replays recordings; after the first round
    // they come from the page cache.
    std::ofstream("frame100.raw", std::ios::binary)
        .write(frame100.data(), static_cast<std::streamsize>(frame100.size()));
    std::ofstream("frame1000.raw", std::ios::binary)
        .write(frame1000.data(), static_cast<std::streamsize>(frame1000.size()));
    std::ofstream("moving.raw", std::ios::binary)
        .write(frameMoving.data(), static_cast<std::streamsize>(frameMoving.size()));
    auto replay = [&](const char* path) {
        RawFrameStream raw;
        raw.open(path);
        check(processor->frameFromFile(raw) == 0, "frame");
    };
    // The grabber copies each completed frame set from its pinned capture buffer to the GPU.
    uint32_t* grabbed = nullptr;
    check(cudaMallocHost(&grabbed, kFrameBytes) == cudaSuccess, "pinned frame allocation");
    std::copy(frame100.begin(), frame100.end(), reinterpret_cast<char*>(grabbed));
    std::vector<Series> series = {
        {"bare FFTW, 192 x 128 x 256", [&] { bare.run(); }, {}},
        {"frame read (replay stream)",
         [&] {
             RawFrameStream raw;
             raw.open("frame100.raw");
             raw.read(reinterpret_cast<char*>(stages.raw), kFrameBytes);
             check(raw.gcount() == static_cast<std::streamsize>(kFrameBytes), "frame read");
         },
         {}},
        {"frame copy (grabber's copy to the GPU)",
         [&] {
             check(cudaMemcpy(stages.raw, grabbed, kFrameBytes, cudaMemcpyHostToDevice) == cudaSuccess, "frame copy");
         },
         {},
         0,
         false},
        {"FrameToChannels", [&] { stages.frameToChannels(); }, {}},
        {"channel FFT with its store callback", [&] { stages.channelFft(); }, {}},
        {"SquareLawDetector", [&] { stages.squareLaw(); }, {}},
        {"channelSum", [&] { stages.channelSum(); }, {}},
        {"whole frame, about 100 detections", [&] { replay("frame100.raw"); }, {}},
        {"whole frame, about 1000 detections", [&] { replay("frame1000.raw"); }, {}},
        // Pruned over the whole range, the moving scene leaves one detection per scatterer.
        {"whole frame, moving sensor, correction",
         [&] {
             setPeakPruningRange(120.0f);
             replay("moving.raw");
             setPeakPruningRange(static_cast<float>(app.config().getDouble("peak_pruning_range")));
         },
         {}},
    };
    StageRecords stageMs(series.size());
    const std::string loadBefore = loadAverage();
    for (int round = -1; round < rounds; ++round) {
        // Bare FFTW runs before every other series, so the two alternate all through.
        for (std::size_t i = 1; i < series.size(); ++i) {
            const double fftwMs = timeMs(series[0].run);
            const double ms = timeMs(series[i].run);
            if (round >= 0) {  // round -1 warms plans, caches and page mappings
                series[0].ms.push_back(fftwMs);
                series[i].ms.push_back(ms);
                series[i].detections = count->last;
                if (isWholeFrame(series[i])) {
                    stageMs[i].push_back(processor->stageMilliseconds());
                }
            }
        }
    }
    const double fftwMedian = median(series[0].ms);
    std::printf("dsp_chain_bench: %d rounds, load average %s before and %s after, %u hardware threads\n", rounds,
                loadBefore.c_str(), loadAverage().c_str(), std::thread::hardware_concurrency());
    std::printf("%-44s %10s %12s %8s\n", "", "median ms", "x bare FFTW", "fps");
    double stagesMs = 0.0;
    for (std::size_t i = 0; i < series.size(); ++i) {
        const double ms = median(series[i].ms);
        std::printf("%-44s %10.2f %12.2f", series[i].name.c_str(), ms, ms / fftwMedian);
        if (isWholeFrame(series[i])) {
            std::printf(" %8.1f  (%lu detections)", 1000.0 / ms, series[i].detections);
        } else if (i != 0 && series[i].replayStage) {
            stagesMs += ms;
        }
        std::printf("\n");
    }
    // What the replay's stages above leave of each frame: CFAR, the angle chain, the velocity
    // correction, the clears and the publication.
    for (std::size_t i = 0; i < series.size(); ++i) {
        if (isWholeFrame(series[i])) {
            const double rest = median(series[i].ms) - stagesMs;
            std::printf("%-44s %10.2f %12.2f\n", ("rest of the" + series[i].name.substr(5)).c_str(), rest,
                        rest / fftwMedian);
        }
    }
    printStageTable(series, stageMs);
    processor.reset();
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(scratch);
    return 0;
}
