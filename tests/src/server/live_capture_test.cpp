// dsp_server capturing live through the frame grabber, on four fake capture devices fed with a
// generated recording at 10 frames per second: what arrives on the network, and how SIGINT ends it.
// Each test runs in its own private network namespace (root needed, skipped otherwise).

#include "replay_run.h"
#include "support/private_network_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>

namespace fs = std::filesystem;
using kelvaro::recording::ExpectedDetection;
using kelvaro::recording::RadarGeometry;
using kelvaro::recording::Target;

namespace {

// Detections CSV columns.
enum Column { kRangeIdx = 10, kVelocityIdx = 12, kAzimuthIdx = 13, kElevationIdx = 14 };

const std::vector<Target> kScene = {
    {12.0, 1.6, -30.0, 0.0, 40, 0},
    {50.0, 24.0, 15.0, -3.0, 40, 0},
};

uint64_t nowNs()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
}

class GrabberEndToEnd : public PrivateNetworkTest {
protected:
    void SetUp() override
    {
        PrivateNetworkTest::SetUp();
        if (!IsSkipped()) {
            writeRecording(dir, {kScene, kScene}, 0);
        }
    }

    ReplayResult capture(const std::vector<std::string>& extra_arguments, bool interrupt = false)
    {
        std::vector<std::string> arguments = {FAKE_CAPTURE_SERVER, "rec.raw", "--peakval=peakval.txt", "--csv",
                                              "-Dpeak_pruning_range=120"};
        arguments.insert(arguments.end(), extra_arguments.begin(), extra_arguments.end());
        return runServer(dir, arguments, interrupt);
    }
};

bool near(double value, double expected, double tolerance)
{
    return std::fabs(value - expected) <= tolerance;
}

TEST_F(GrabberEndToEnd, PublishesTheGeneratedTargetsOfEveryCapturedSet)
{
    const uint64_t start = nowNs();
    // Every attempt counts towards num_frames, and a loaded machine may spoil one now and then.
    const ReplayResult r = capture({"-Dnum_frames=5"});
    const uint64_t end = nowNs();
    ASSERT_EQ(r.exit_code, 0) << r.console;
    ASSERT_GE(r.frames.size(), 3u) << r.console;
    for (const auto& [index, frame] : r.frames) {
        SCOPED_TRACE(index);
        EXPECT_EQ(frame.expected, frame.points.size());
        // The frame time is the earliest device read of its set.
        EXPECT_GT(frame.timestamp, start);
        EXPECT_LT(frame.timestamp, end);
    }
    for (const Target& target : kScene) {
        const ExpectedDetection e = kelvaro::recording::expectedDetection(target, RadarGeometry{});
        std::size_t found = 0;
        for (const CsvRow& row : r.detection_rows) {
            found += near(row.number(kRangeIdx), e.range_idx, 1) && near(row.number(kVelocityIdx), e.velocity_idx, 1) &&
                             near(row.number(kAzimuthIdx), e.azimuth_idx, 1) &&
                             near(row.number(kElevationIdx), e.elevation_idx, 1)
                         ? 1
                         : 0;
        }
        EXPECT_GE(found, r.frames.size()) << "target at " << target.range_m << " m in every frame";
    }
}

TEST_F(GrabberEndToEnd, SigintDuringLiveCaptureEndsTheServerWithExitCodeZero)
{
    const ReplayResult r = capture({}, true);
    EXPECT_EQ(r.exit_code, 0) << r.console;
    EXPECT_FALSE(r.frames.empty()) << r.console;
    EXPECT_NE(r.console.find("Ctrl-C detected .. exiting"), std::string::npos) << r.console;
    EXPECT_NE(r.console.find("Application exit..."), std::string::npos) << r.console;
}

}  // namespace
