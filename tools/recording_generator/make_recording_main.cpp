// kelvaro_make_recording: writes a synthetic recording (raw frames, timestamps, optionally the
// peak-value calibration file) with point targets for dsp_server to replay.

#include <getopt.h>

#include <algorithm>
#include <chrono>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "recording_generator/frame_synthesizer.h"
#include "recording_generator/radar_layout.h"
#include "recording_generator/recording_files.h"
#include "recording_generator/scene_model.h"
#include "recording_generator/target_option.h"

using namespace kelvaro::recording;

namespace {

// The stream is a parameter because requested help goes to standard output and help after a
// mistake to standard error. The defaults quoted here are plain text and must be kept in step with
// Options.
void printUsage(std::FILE* out)
{
    std::fputs(
        "usage: kelvaro_make_recording --output FILE.raw [options]\n"
        "  -o, --output PATH          raw file to write; PATH with extension .timestamps gets the frame times\n"
        "  -n, --frames N             frames to write (default 10)\n"
        "      --range MODE           short, medium (default), long or ultra-long: chooses the range bin size\n"
        "      --range-bin-size M     metres per range bin (overrides --range)\n"
        "      --velocity-bin-size V  m/s per Doppler bin (default 0.0409)\n"
        "      --range-corr M         metres dsp_server subtracts from ranges (default 0.175)\n"
        "  -t, --target TARGET        range=M,vel=M/S,az=DEG,el=DEG,amp=COUNTS[,phase=RAD]; repeatable;\n"
        "                             without any, a built-in scene of four targets\n"
        "      --ego-velocity VX,VY   the sensor moves over ground at (VX, VY) m/s (x ahead, y towards negative\n"
        "                             azimuth, as in the point clouds) through static scatterers and movers,\n"
        "                             which move from frame to frame; replaces --target. Repeated, the k-th\n"
        "                             (from 0) is the velocity from frame k on, until the next one\n"
        "      --static-scatterers N  static scatterers spread over azimuth -50..50 degrees at 15..80 m (default 120)\n"
        "      --static-amplitude A   their amplitude, ADC counts (default 60)\n"
        "      --mover MOVER          range=M,az=DEG,vx=M/S,vy=M/S[,amp=COUNTS]: a scatterer with its own velocity\n"
        "                             over ground; repeatable; needs --ego-velocity\n"
        "      --noise SIGMA          white noise per I and Q, ADC counts (default 10; 0 for none)\n"
        "      --seed N               noise seed (default 1)\n"
        "      --start-ns NS          time of the first frame, ns since the epoch (default now)\n"
        "      --frame-period-ms MS   time between frames (default 100)\n"
        "      --peakval PATH         also write the peak-value calibration file\n"
        "      --channel-gain CH=RE,IM  complex gain of one channel in the raw data and the calibration file;\n"
        "                             repeatable (default 1)\n"
        "      --threads N            worker threads (default: up to 4)\n"
        "  -h, --help                 this text\n",
        out);
}

// Everything the command line can set, with the defaults that hold when an option is absent.
// parseOptions compares the static scatterer defaults with literal numbers, so a change here needs
// the same change there.
struct Options {
    std::string output;
    long frames = 10;
    std::string range_mode = "medium";
    // Empty means that range_mode decides; a value given explicitly wins, whatever the order of
    // the two options.
    std::optional<float> range_bin_size;
    float velocity_bin_size = 0.0409f;
    float range_corr = 0.175f;
    std::vector<Target> targets;
    std::vector<std::pair<double, double>> ego_velocities;  // frame by frame, the last one holds on
    long static_scatterers = 120;
    double static_amplitude = 60;
    std::vector<GroundScatterer> movers;
    double noise = 10;
    std::uint64_t seed = 1;
    // Empty means the current time, read when the recording starts.
    std::optional<std::uint64_t> start_ns;
    double frame_period_ms = 100;
    std::string peakval;
    // Either empty, meaning a gain of 1 everywhere, or one entry for each of the 192 channels.
    std::vector<std::complex<double>> gains;
    // hardware_concurrency may return 0 when the count is unknown; the outer max turns that into
    // one thread.
    unsigned threads = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
};

// Parses a whole argument as a floating-point number. strtod stops at the first character it
// cannot use, so "1.5x" leaves end on the x and is refused. Empty text needs its own test, because
// there end already points at the terminator.
double number(const char* text, const char* option)
{
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (*text == '\0' || *end != '\0')
        throw std::invalid_argument(std::string("bad value for ") + option + ": " + text);
    return value;
}

// Same scheme for unsigned decimal integers. The test for a minus sign is needed because strtoull
// accepts "-1" and wraps it to the largest value instead of failing.
unsigned long long wholeNumber(const char* text, const char* option)
{
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (*text == '\0' || *end != '\0' || *text == '-')
        throw std::invalid_argument(std::string("bad value for ") + option + ": " + text);
    return value;
}

// Returns nothing when help was asked for.
std::optional<Options> parseOptions(int argc, char** argv)
{
    // Codes for options without a short form start at 256, above every character code, so they
    // cannot collide with 'o', 'n', 't' or 'h' in the switch.
    enum {
        kRange = 256,
        kRangeBin,
        kVelocityBin,
        kRangeCorr,
        kNoise,
        kSeed,
        kStart,
        kPeriod,
        kPeakval,
        kGain,
        kThreads,
        kEgo,
        kStatic,
        kStaticAmplitude,
        kMover
    };
    // The last column is what getopt_long returns, so a long option with a short form shares its
    // case below. The all-zero entry ends the table and must stay last.
    static const option kLong[] = {{"output", required_argument, nullptr, 'o'},
                                   {"frames", required_argument, nullptr, 'n'},
                                   {"target", required_argument, nullptr, 't'},
                                   {"help", no_argument, nullptr, 'h'},
                                   {"range", required_argument, nullptr, kRange},
                                   {"range-bin-size", required_argument, nullptr, kRangeBin},
                                   {"velocity-bin-size", required_argument, nullptr, kVelocityBin},
                                   {"range-corr", required_argument, nullptr, kRangeCorr},
                                   {"noise", required_argument, nullptr, kNoise},
                                   {"seed", required_argument, nullptr, kSeed},
                                   {"start-ns", required_argument, nullptr, kStart},
                                   {"frame-period-ms", required_argument, nullptr, kPeriod},
                                   {"peakval", required_argument, nullptr, kPeakval},
                                   {"channel-gain", required_argument, nullptr, kGain},
                                   {"threads", required_argument, nullptr, kThreads},
                                   {"ego-velocity", required_argument, nullptr, kEgo},
                                   {"static-scatterers", required_argument, nullptr, kStatic},
                                   {"static-amplitude", required_argument, nullptr, kStaticAmplitude},
                                   {"mover", required_argument, nullptr, kMover},
                                   {nullptr, 0, nullptr, 0}};
    Options o;
    // Silences getopt's own messages; errors are thrown instead and main prints them in one
    // format.
    opterr = 0;
    for (int c; (c = getopt_long(argc, argv, "o:n:t:h", kLong, nullptr)) != -1;) {
        switch (c) {
        case 'o':
            o.output = optarg;
            break;
        case 'n':
            o.frames = long(wholeNumber(optarg, "--frames"));
            break;
        case 't':
            o.targets.push_back(parseTarget(optarg));
            break;
        case 'h':
            // Returns before the checks after the loop, so help works without --output.
            return std::nullopt;
        case kRange:
            // Checked here so that an unknown mode counts as a usage error and run can dereference
            // the looked-up size without testing it.
            if (!rangeBinSizeForMode(optarg))
                throw std::invalid_argument(std::string("unknown range mode: ") + optarg);
            o.range_mode = optarg;
            break;
        case kRangeBin:
            o.range_bin_size = float(number(optarg, "--range-bin-size"));
            break;
        case kVelocityBin:
            o.velocity_bin_size = float(number(optarg, "--velocity-bin-size"));
            break;
        case kRangeCorr:
            o.range_corr = float(number(optarg, "--range-corr"));
            break;
        case kNoise:
            o.noise = number(optarg, "--noise");
            break;
        case kSeed:
            o.seed = wholeNumber(optarg, "--seed");
            break;
        case kStart:
            o.start_ns = wholeNumber(optarg, "--start-ns");
            break;
        case kPeriod:
            o.frame_period_ms = number(optarg, "--frame-period-ms");
            break;
        case kPeakval:
            o.peakval = optarg;
            break;
        case kGain: {
            const auto [channel, gain] = parseChannelGain(optarg);
            // The first gain fills the list with ones, so channels never mentioned stay at 1 and
            // the list has the full length the synthesizer demands. parseChannelGain limits the
            // channel to 0..191, which keeps the index valid; repeating a channel overwrites it.
            if (o.gains.empty())
                o.gains.assign(kChannels, 1.0);
            o.gains[channel] = gain;
            break;
        }
        case kThreads:
            // A request for 0 threads becomes 1.
            o.threads = unsigned(std::max(1ull, wholeNumber(optarg, "--threads")));
            break;
        case kEgo:
            // The order on the command line is the order of frames: the first velocity belongs to
            // frame 0, the second to frame 1.
            o.ego_velocities.push_back(parseVelocity(optarg));
            break;
        case kStatic:
            o.static_scatterers = long(wholeNumber(optarg, "--static-scatterers"));
            break;
        case kStaticAmplitude:
            o.static_amplitude = number(optarg, "--static-amplitude");
            break;
        case kMover:
            o.movers.push_back(parseMover(optarg));
            break;
        // getopt_long returns '?' both for an unknown option and for a missing argument, and both
        // end up here.
        default:
            throw std::invalid_argument(std::string("unknown or incomplete option: ") + argv[optind - 1]);
        }
    }
    // Whatever is left after the options is a stray word, since this program takes no positional
    // arguments.
    if (optind < argc)
        throw std::invalid_argument(std::string("unexpected argument: ") + argv[optind]);
    if (o.output.empty())
        throw std::invalid_argument("--output is required");
    // Giving any sensor velocity, even 0,0, selects the moving scene.
    const bool moving = !o.ego_velocities.empty();
    if (moving && !o.targets.empty())
        throw std::invalid_argument("--target and --ego-velocity exclude each other: give movers with --mover");
    // The static scatterer options leave no flag behind, so they are recognised by values that
    // differ from the defaults in Options.
    if (!moving && (!o.movers.empty() || o.static_scatterers != 120 || o.static_amplitude != 60))
        throw std::invalid_argument("--mover, --static-scatterers and --static-amplitude need --ego-velocity");
    // Zero is allowed for both: no noise, or frames that share one time stamp and show the scene
    // standing still.
    if (o.noise < 0 || o.frame_period_ms < 0)
        throw std::invalid_argument("noise and frame period cannot be negative");
    // Written as !(x > 0) so that NaN, which strtod accepts as text, is refused along with zero
    // and negative sizes.
    if (!(o.velocity_bin_size > 0) || (o.range_bin_size && !(*o.range_bin_size > 0)))
        throw std::invalid_argument("bin sizes must be positive");
    return o;
}

// Prints where each target should be detected, so a replay can be compared with it. The table goes
// to standard output and the warnings to standard error, which keeps the table easy to capture.
void printScene(const std::vector<Target>& targets, const RadarGeometry& geometry)
{
    std::printf(
        "# target: range_m vel_mps az_deg el_deg amp -> range_idx doppler_idx velocity_idx azimuth_idx "
        "elevation_idx -> range velocity azimuth elevation x y z\n");
    for (const Target& t : targets) {
        const ExpectedDetection e = expectedDetection(t, geometry);
        std::printf("%.3f %.3f %.2f %.2f %.0f -> %d %d %d %d %d -> %.3f %.3f %.2f %.2f %.3f %.3f %.3f\n", t.range_m,
                    t.velocity_mps, t.azimuth_deg, t.elevation_deg, t.amplitude, e.range_idx, e.doppler_idx,
                    e.velocity_idx, e.azimuth_idx, e.elevation_idx, e.range, e.velocity, e.azimuth_deg, e.elevation_deg,
                    e.x, e.y, e.z);
        // The warnings do not stop the run; such a target is still put into the frames.
        if (!e.range_tested)
            std::fprintf(stderr, "warning: range %.3f m lies where CFAR does not look\n", t.range_m);
        if (!e.velocity_resolvable)
            std::fprintf(stderr, "warning: velocity %.3f m/s is beyond the Doppler unwrapping\n", t.velocity_mps);
        if (!e.elevation_in_band)
            std::fprintf(stderr, "warning: elevation %.2f deg is outside the elevation spectrum\n", t.elevation_deg);
    }
}

// The frames' targets: fixed, or those a moving sensor sees at each frame time.
class SceneOverTime {
public:
    // With no sensor velocity the targets are settled here once, given ones or the default scene.
    // Otherwise only scatterers are stored, and their targets are worked out for each frame asked
    // for.
    SceneOverTime(const Options& o, const RadarGeometry& geometry)
        : period_s_(o.frame_period_ms / 1000.0), velocities_(o.ego_velocities)
    {
        if (velocities_.empty()) {
            fixed_ = o.targets.empty() ? defaultScene(geometry) : o.targets;
            return;
        }
        scatterers_ = staticScatterers(int(o.static_scatterers), 50, 15, 80, o.static_amplitude);
        // Movers go behind the static scatterers, and print relies on that order to find them
        // again.
        scatterers_.insert(scatterers_.end(), o.movers.begin(), o.movers.end());
        movers_ = o.movers.size();
    }

    bool moving() const { return !velocities_.empty(); }
    // Computes each frame from the stored scene alone, without keeping state between calls, so
    // frames may be asked for in any order and repeatedly.
    std::vector<Target> at(long frame) const
    {
        if (!moving())
            return fixed_;
        std::vector<Target> targets;
        for (const SeenScatterer& s : seenAtFrame(scatterers_, velocities_, frame, period_s_))
            targets.push_back(s.target);
        return targets;
    }

    // Describes the scene on standard output before any frame is made. For a moving sensor it
    // lists the velocity to be reported for each velocity given, then the targets as seen at frame
    // 0 only.
    void print(const RadarGeometry& geometry) const
    {
        if (!moving()) {
            printScene(fixed_, geometry);
            return;
        }
        for (std::size_t k = 0; k < velocities_.size(); ++k) {
            const auto [vx, vy] = velocities_[k];
            const ReportedSensorVelocity r = reportedSensorVelocity(vx, vy);
            // The frame number is named only when there are several velocities to tell apart.
            const std::string from = velocities_.size() > 1 ? " from frame " + std::to_string(k) : "";
            std::printf(
                "# sensor over ground%s: vx %.3f vy %.3f m/s -> vs_x %.3f vs_y %.3f vs_xy_mag %.3f "
                "vs_alpha %.3f\n",
                from.c_str(), vx, vy, r.vs_x, r.vs_y, r.speed, r.alpha_deg);
        }
        const std::vector<SeenScatterer> seen = seenAtFrame(scatterers_, velocities_, 0, period_s_);
        std::printf("# frame 0: static scatterers, then movers with radial velocity over ground:");
        // seenAtFrame keeps the scatterer order, so the last movers_ entries are the movers: with
        // 120 static scatterers and 2 movers, entries 120 and 121.
        for (std::size_t i = seen.size() - movers_; i < seen.size(); ++i)
            std::printf(" %.3f", seen[i].ground_velocity_mps);
        std::printf("\n");
        printScene(at(0), geometry);
    }

private:
    // Seconds, converted from the option's milliseconds: 100 becomes 0.1.
    double period_s_;
    // Empty for a fixed scene; moving() tests just this, so it decides which of the members below
    // are in use.
    std::vector<std::pair<double, double>> velocities_;
    std::vector<Target> fixed_;
    std::vector<GroundScatterer> scatterers_;
    // How many entries at the end of scatterers_ are movers.
    std::size_t movers_ = 0;
};

// Makes the whole recording from checked options: print the scene, write the calibration file if
// asked, then synthesize and write frame by frame. Failures leave as exceptions, which main turns
// into an exit status.
int run(const Options& o)
{
    RadarGeometry geometry;
    // One geometry serves both the printed expectations and the synthesized signal, so the two
    // agree on bin sizes and range correction.
    geometry.range_bin_size = o.range_bin_size ? *o.range_bin_size : *rangeBinSizeForMode(o.range_mode);
    geometry.velocity_bin_size = o.velocity_bin_size;
    geometry.range_corr = o.range_corr;

    const SceneOverTime scene(o, geometry);
    scene.print(geometry);

    SynthesisSettings settings;
    settings.geometry = geometry;
    settings.noise_sigma = o.noise;
    settings.seed = o.seed;
    settings.channel_gains = o.gains;
    settings.threads = o.threads;

    // The calibration file gets the same gains as the raw data, so calibrating with it cancels
    // them.
    if (!o.peakval.empty())
        writePeakValFile(o.peakval, o.gains);

    const std::uint64_t start = o.start_ns ? *o.start_ns
                                           : std::uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                               std::chrono::system_clock::now().time_since_epoch())
                                                               .count());
    // Milliseconds become whole nanoseconds, so 100 ms is 100000000 and any fraction of a
    // nanosecond is cut off.
    RecordingWriter writer(o.output, start, std::uint64_t(o.frame_period_ms * 1e6));
    // One frame takes 25165824 bytes, too much for a typical stack, so it lives on the heap and is
    // reused. It needs no clearing because synthesize writes every sample.
    std::unique_ptr<std::uint32_t[]> frame(new std::uint32_t[kSamplesPerFrame]);
    for (long k = 0; k < o.frames; ++k) {
        // A new synthesizer is built for each frame because its tables are tied to one set of
        // targets, which changes when the sensor moves. The frame number also selects the noise,
        // so frames differ while the same options and seed give the same samples again.
        FrameSynthesizer(scene.at(k), settings).synthesize(std::uint64_t(k), frame.get());
        writer.writeFrame(frame.get());
    }
    // Closing explicitly matters: close throws when a write failed, whereas the writer's file
    // deleter ignores the result of fclose. The success message below is therefore reached only
    // after a clean close.
    writer.close();
    std::fprintf(stderr, "wrote %ld frames to %s\n", o.frames, o.output.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Declared outside the first try block so that parsing and running can fail differently: a bad
    // command line prints the usage text and exits with 64, a failed run prints just its message
    // and exits with 1.
    std::optional<Options> options;
    try {
        options = parseOptions(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelvaro_make_recording: %s\n", e.what());
        printUsage(stderr);
        return 64;
    }
    // Help that was asked for is not an error, so it goes to standard output with status 0.
    if (!options) {
        printUsage(stdout);
        return 0;
    }
    try {
        return run(*options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelvaro_make_recording: %s\n", e.what());
        return 1;
    }
}
