// The host stand-in's fast paths (split memsets and copies, direct FFT store callbacks,
// vectorised per-cell loops, host versions of the block reductions) against its plain paths on
// the same frames: the range-Doppler cube, the power map and the published points must be the
// same bits. Dumps give the cube and the map; the points come off the private loopback.

#include "support/datagram_socket.h"
#include "support/private_network.h"
#include "support/temp_dir.h"

#include "gpu/radar_processor.h"
#include "recording_generator/frame_synthesizer.h"
#include "recording_generator/radar_layout.h"
#include "recording_generator/recording_files.h"

#include <gpu_host/fast_paths.h>
#include <kelvaro_radar_api_core/point_cloud_packet.h>
#include <kelvaro_radar_api_core/protocol_fields.h>

#include <Poco/Util/Application.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace kelvaro::recording;

class ChainApplication : public Poco::Util::Application {
public:
    ChainApplication()
    {
        config().setString("peakval", "peakval.txt");
        config().setInt("debug_save_im_data", 1);
        config().setBool("silent", true);
        config().setBool("read_file", true);  // frames come from the test, not from capture devices
    }
};

uint64_t fnv1a(const std::string& bytes)
{
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        hash = (hash ^ c) * 1099511628211ull;
    }
    return hash;
}

std::string fileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct FrameHashes {
    uint64_t cube = 0;
    uint64_t power = 0;
    uint64_t points = 0;
    std::size_t point_count = 0;
};

// The points of one frame as 24-byte wire records, sorted: their order follows the CFAR hit
// order, which the pool's scheduling decides.
std::vector<std::string> receivePoints(DatagramSocket& socket)
{
    std::vector<std::string> points;
    std::size_t expected = 0;
    do {
        const std::vector<uint8_t> d = socket.receive(2000);
        if (d.empty() || kelvaro_check_radar_point_cloud_packet(d.data(), d.size()) != 0) {
            break;
        }
        const auto* h = reinterpret_cast<const kelvaro_radar_point_cloud_packet_header*>(d.data());
        expected = kelvaro_get_protocol_field_uint16_t(h->num_points_expected);
        const uint16_t count = kelvaro_get_protocol_field_uint16_t(h->num_points_in_packet);
        for (uint16_t j = 0; j < count; ++j) {
            const auto* p = reinterpret_cast<const char*>(d.data()) + KELVARO__RADAR_POINT_CLOUD_HEADER_SIZE +
                            KELVARO__RADAR_POINT_SIZE * j;
            points.emplace_back(p, KELVARO__RADAR_POINT_SIZE);
        }
    } while (points.size() < expected);
    std::sort(points.begin(), points.end());
    return points;
}

FrameHashes runFrame(const std::string& frame, bool fast)
{
    gpu_host::setFastPaths(fast);
    FrameHashes hashes;
    DatagramSocket socket;
    EXPECT_TRUE(socket.ok());
    ChainApplication app;
    RadarProcessor processor(app);
    EXPECT_EQ(processor.initialize(), 0);
    std::istringstream raw(frame);
    std::istringstream timestamps("1700000000000000000\n");
    EXPECT_EQ(processor.frameFromFile(raw, timestamps), 0);
    hashes.cube = fnv1a(fileBytes("log/debug-0-post-fft-shift.bin"));
    hashes.power = fnv1a(fileBytes("log/debug-0-square-law.bin"));
    std::string all;
    const std::vector<std::string> points = receivePoints(socket);
    for (const std::string& p : points) {
        all += p;
    }
    hashes.points = fnv1a(all);
    hashes.point_count = points.size();
    processor.shutdown();
    gpu_host::setFastPaths(true);
    return hashes;
}

std::string synthesize(const std::vector<Target>& targets)
{
    SynthesisSettings settings;
    settings.noise_sigma = 10;
    settings.threads = 4;
    std::string bytes(kFrameBytes, '\0');
    FrameSynthesizer(targets, settings).synthesize(0, reinterpret_cast<uint32_t*>(bytes.data()));
    return bytes;
}

struct FrameCase {
    const char* name;
    std::vector<Target> targets;
    std::size_t at_least;  // points the frame must give, so that the angle chain really runs
};

std::vector<FrameCase> frameCases()
{
    // Four targets between bins give about 100 detections through their leakage; seven targets
    // fifty times stronger give about 1000.
    FrameCase few{"about 100 detections", {}, 50};
    for (int i = 0; i < 4; ++i) {
        few.targets.push_back({12.0 + 17.3 * i, -6.1 + 7.7 * i, -30.0 + 21.0 * i, 2.0 * i, 40, 0});
    }
    FrameCase many{"about 1000 detections", {}, 500};
    for (int i = 0; i < 7; ++i) {
        many.targets.push_back({8.1 + 8.37 * i, -2.3 + 0.57 * (i % 9), -40.0 + 8.3 * i, 0.0, 2000, 0});
    }
    return {few, many};
}

TEST(FastPaths, GiveTheSameBitsAsThePlainPaths)
{
    const std::string network = enterPrivateNetwork();
    if (!network.empty()) {
        GTEST_SKIP() << network;
    }
    TempDir scratch;
    fs::current_path(scratch.path());
    writePeakValFile("peakval.txt", {});
    for (const FrameCase& c : frameCases()) {
        SCOPED_TRACE(c.name);
        const std::string frame = synthesize(c.targets);
        const FrameHashes plain = runFrame(frame, false);
        const FrameHashes fast = runFrame(frame, true);
        EXPECT_GE(plain.point_count, c.at_least);
        EXPECT_EQ(fast.point_count, plain.point_count);
        EXPECT_EQ(fast.cube, plain.cube);
        EXPECT_EQ(fast.power, plain.power);
        EXPECT_EQ(fast.points, plain.points);
    }
    fs::current_path(fs::temp_directory_path());
}

}  // namespace
