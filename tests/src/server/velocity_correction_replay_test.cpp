// Recordings of a sensor moving through a static scene with a few movers, replayed through the
// real dsp_server: the sensor velocity in the frames CSV, the ground velocities in the datagrams and
// the detections CSV, and which of them each publication setting lets out. Each test runs in its
// own private network namespace (root needed, skipped otherwise) and scratch directory.

#include "replay_run.h"
#include "support/child_process.h"
#include "support/private_network_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace kelvaro::recording;

namespace {

constexpr uint64_t kStartNs = 1600000000000000000ULL;
const std::string kPruneEverywhere = "-Dpeak_pruning_range=120";

// Detections CSV columns.
enum Column { kRange = 1, kVelocity = 2, kGroundVelocity = 3, kX = 4, kY = 5 };
// Frames CSV columns.
enum FrameColumn {
    kNumStaticPoints = 5,
    kNumClusters = 6,
    kVsX = 7,
    kVsY = 8,
    kVsMag = 9,
    kVsAlpha = 10,
    kCarVelocity = 11,
    kCarTurnRadius = 13
};

// The sensor moves at 8 m/s ahead and 1.5 m/s towards positive y; one mover crosses towards the
// sensor, one drives off sideways.
EgoMotionScene movingSensor()
{
    EgoMotionScene scene;
    scene.sensor_vx_mps = 8.0;
    scene.sensor_vy_mps = 1.5;
    scene.scatterers = staticScatterers(120, 50, 15, 80, 60);
    scene.scatterers.push_back(mover(30, -20, -6, 0, 60));
    scene.scatterers.push_back(mover(45, 15, 0, 5, 60));
    return scene;
}
constexpr std::size_t kMovers = 2;

using VelocityCorrectionReplay = PrivateNetworkTest;

// The scatterer whose reported point lies nearest (x, y), and how far off it is.
struct Nearest {
    std::size_t index;
    double distance;
};
Nearest nearestScatterer(const std::vector<SeenScatterer>& seen, double x, double y)
{
    Nearest best{0, 1e9};
    for (std::size_t i = 0; i < seen.size(); ++i) {
        const ExpectedDetection e = expectedDetection(seen[i].target, RadarGeometry{});
        const double d = std::hypot(e.x - x, e.y - y);
        if (d < best.distance) {
            best = {i, d};
        }
    }
    return best;
}

TEST_F(VelocityCorrectionReplay, MovingSensorGivesItsVelocityAndEveryPointItsVelocityOverGround)
{
    const EgoMotionScene scene = movingSensor();
    const int frames = 3;
    writeRecording(dir, framesOf(scene, frames), kStartNs);
    const ReplayResult r = replay(dir, {kPruneEverywhere});
    ASSERT_EQ(r.exit_code, 0) << r.console;
    ASSERT_EQ(r.frame_rows.size(), static_cast<std::size_t>(frames));
    ASSERT_EQ(r.frames.size(), static_cast<std::size_t>(frames));

    const ReportedSensorVelocity expected = reportedSensorVelocity(scene.sensor_vx_mps, scene.sensor_vy_mps);
    for (const CsvRow& row : r.frame_rows) {
        SCOPED_TRACE(row.fields.at(0));
        EXPECT_NEAR(row.number(kVsX), expected.vs_x, 0.03 * expected.speed);
        EXPECT_NEAR(row.number(kVsY), expected.vs_y, 0.03 * expected.speed);
        EXPECT_NEAR(row.number(kVsMag), expected.speed, 0.03 * expected.speed);
        EXPECT_NEAR(row.number(kVsAlpha), expected.alpha_deg, 1.0);
        EXPECT_EQ(row.number(kNumStaticPoints), 0);
        EXPECT_GE(row.number(kNumClusters), 1);
    }

    std::size_t row_index = 0;
    std::size_t statics = 0;
    std::size_t statics_near_zero = 0;
    std::vector<bool> movers_found(kMovers, false);
    for (uint32_t f = 0; f < frames; ++f) {
        SCOPED_TRACE(f);
        const std::vector<SeenScatterer> seen = seenAt(scene, 0.1 * f);
        for (const auto& p : r.frames.at(f).points) {
            ASSERT_LT(row_index, r.detection_rows.size());
            const CsvRow& row = r.detection_rows[row_index++];
            ASSERT_TRUE(std::isfinite(p.ground_velocity));
            EXPECT_NEAR(row.number(kGroundVelocity), p.ground_velocity, 1e-4 * (1 + std::fabs(p.ground_velocity)));

            const Nearest n = nearestScatterer(seen, p.x, p.y);
            if (n.distance > 1.0) {
                continue;  // a sidelobe or a merged pair, not one scatterer's point
            }
            const std::size_t mover = n.index + kMovers - seen.size();
            if (n.index + kMovers >= seen.size()) {
                movers_found[mover] = true;
                EXPECT_NEAR(p.ground_velocity, seen[n.index].ground_velocity_mps, 0.3) << "mover " << mover;
            } else {
                ++statics;
                statics_near_zero += std::fabs(p.ground_velocity) < 0.3 ? 1 : 0;
            }
        }
    }
    EXPECT_EQ(row_index, r.detection_rows.size());
    EXPECT_EQ(movers_found, std::vector<bool>(kMovers, true));
    EXPECT_GT(statics, 100u * frames);
    EXPECT_GE(statics_near_zero, statics * 95 / 100);
}

// The sensor drifts sideways (towards +y, faster every frame) while its component along azimuth 0
// changes sign every frame, and with it the majority of approaching or receding points that the
// correction takes its direction from. The median of three then reports another frame's velocity
// than the current one: it must be that frame's, never its mirror image.
TEST_F(VelocityCorrectionReplay, SidewaysWithTheDirectionFlippingEveryFrameNoFrameReportsAReversedVelocity)
{
    const int frames = 10;
    std::vector<std::pair<double, double>> velocities;
    std::vector<std::string> generator = {"-o",        "rec.raw",     "-n",         std::to_string(frames),
                                          "--peakval", "peakval.txt", "--start-ns", std::to_string(kStartNs)};
    for (int k = 0; k < frames; ++k) {
        velocities.emplace_back(k % 2 == 0 ? 0.15 : -0.15, 2.5 + 0.1 * k);
        generator.push_back("--ego-velocity");
        generator.push_back(std::to_string(velocities.back().first) + "," + std::to_string(velocities.back().second));
    }
    const ProcessResult made = runProcess(MAKE_RECORDING_BINARY, generator, dir.string());
    ASSERT_EQ(made.exit_code, 0) << made.output;
    const ReplayResult r = replay(dir, {kPruneEverywhere});
    ASSERT_EQ(r.exit_code, 0) << r.console;
    ASSERT_EQ(r.frame_rows.size(), static_cast<std::size_t>(frames));

    // What the generator placed: 120 static scatterers, no movers.
    const std::vector<GroundScatterer> scatterers = staticScatterers(120, 50, 15, 80, 60);
    std::size_t row_index = 0;
    std::size_t solved = 0;
    std::set<bool> directions;
    for (int k = 0; k < frames; ++k) {
        SCOPED_TRACE(k);
        const CsvRow& row = r.frame_rows[static_cast<std::size_t>(k)];
        const double vs_x = row.number(kVsX);
        const double vs_y = row.number(kVsY);
        const double speed = row.number(kVsMag);
        std::vector<CsvRow> detections;
        while (row_index < r.detection_rows.size() && r.detection_rows[row_index].fields.at(0) == row.fields.at(0)) {
            detections.push_back(r.detection_rows[row_index++]);
        }
        if (speed == 0) {
            EXPECT_EQ(vs_x, 0);
            EXPECT_EQ(vs_y, 0);
            EXPECT_EQ(row.number(kVsAlpha), 0);
            continue;
        }
        ++solved;
        bool one_of_the_last_three = false;
        for (int j = std::max(0, k - 2); j <= k; ++j) {
            const ReportedSensorVelocity simulated = reportedSensorVelocity(velocities[j].first, velocities[j].second);
            const double tolerance = 0.15 + 0.05 * simulated.speed;
            one_of_the_last_three |=
                std::fabs(vs_x - simulated.vs_x) <= tolerance && std::fabs(vs_y - simulated.vs_y) <= tolerance;
        }
        EXPECT_TRUE(one_of_the_last_three) << "vs_x " << vs_x << ", vs_y " << vs_y;
        // Moving towards +y, vs_y is negative: the angle's sign is the direction it was taken with.
        directions.insert(row.number(kVsAlpha) > 0);

        const std::vector<SeenScatterer> seen = seenAtFrame(scatterers, velocities, k, 0.1);
        std::size_t statics = 0;
        std::size_t statics_near_zero = 0;
        for (const CsvRow& d : detections) {
            if (nearestScatterer(seen, d.number(kX), d.number(kY)).distance > 1.0) {
                continue;  // a sidelobe or a merged pair, not one scatterer's point
            }
            ++statics;
            statics_near_zero += std::fabs(d.number(kGroundVelocity)) < 0.5 ? 1 : 0;
        }
        EXPECT_GT(statics, 80u);
        EXPECT_GE(statics_near_zero, statics * 9 / 10);
    }
    EXPECT_EQ(row_index, r.detection_rows.size());
    EXPECT_GE(solved, 7u);
    EXPECT_EQ(directions.size(), 2u) << "the direction never flipped";
}

// Frames the correction gives up on, after solved ones: the sensor stands still (every point is
// static), then sees only a few targets. Their rows carry their own counts and no motion at all.
TEST_F(VelocityCorrectionReplay, SkippedFramesWriteRowsOfTheirOwn)
{
    EgoMotionScene standing = movingSensor();
    standing.sensor_vx_mps = 0;
    standing.sensor_vy_mps = 0;
    std::vector<std::vector<Target>> scenes = framesOf(movingSensor(), 3);
    scenes.push_back(targetsAt(standing, 0));
    scenes.push_back({{20, 0.1, -10, 0, 60, 0}, {35, -4, 5, 0, 60, 0}, {50, 3, 20, 0, 60, 0}});
    writeRecording(dir, scenes, kStartNs);
    const ReplayResult r = replay(dir, {kPruneEverywhere, "-Drvc_extrinsics=true"});
    ASSERT_EQ(r.exit_code, 0) << r.console;
    ASSERT_EQ(r.frame_rows.size(), scenes.size());
    for (std::size_t k = 0; k < 3; ++k) {
        ASSERT_NE(r.frame_rows[k].number(kVsMag), 0) << "frame " << k << " was solved";
        ASSERT_NE(r.frame_rows[k].number(kCarVelocity), 0) << "frame " << k << " was solved";
    }

    for (std::size_t k = 3; k < scenes.size(); ++k) {
        SCOPED_TRACE(k);
        const CsvRow& row = r.frame_rows[k];
        // The static points the correction counts: at 10 m or more (the SNR filter is off for so
        // few detections) with a radial speed below 0.5 m/s.
        int statics = 0;
        for (const CsvRow& d : r.detection_rows) {
            if (d.fields.at(0) == row.fields.at(0) && d.number(kRange) >= 10 && std::fabs(d.number(kVelocity)) < 0.5) {
                ++statics;
            }
        }
        EXPECT_GT(statics, 0);
        EXPECT_EQ(row.number(kNumStaticPoints), statics);
        EXPECT_EQ(row.number(kNumClusters), 0);
        for (int column = kVsX; column <= kCarTurnRadius; ++column) {
            EXPECT_EQ(row.fields.at(static_cast<std::size_t>(column)), "0") << "column " << column;
        }
    }
}

TEST_F(VelocityCorrectionReplay, PublicationSettingsDecideWhatLeavesAndWhen)
{
    writeRecording(dir, framesOf(movingSensor(), 1), kStartNs);
    struct Case {
        const char* setting;
        bool datagrams;
        bool datagram_ground_velocity;  // else NaN
        bool csv_ground_velocity;       // else "nan"
    };
    const Case cases[] = {
        {"-Dradar_vel_corr=false", true, false, false},
        {"-Drvc_protocol=1", true, false, true},
        {"-Drvc_protocol=2", true, true, true},
        {"-Drvc_protocol=3", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        const ReplayResult r = replay(dir, {kPruneEverywhere, c.setting});
        ASSERT_EQ(r.exit_code, 0) << r.console;
        ASSERT_EQ(r.frame_rows.size(), 1u);
        ASSERT_GT(r.detection_rows.size(), 100u);
        EXPECT_EQ(r.frames.size(), c.datagrams ? 1u : 0u);
        if (c.datagrams) {
            ASSERT_EQ(r.frames.at(0).points.size(), r.detection_rows.size());
            for (const auto& p : r.frames.at(0).points) {
                EXPECT_EQ(std::isfinite(p.ground_velocity), c.datagram_ground_velocity);
            }
        }
        for (const CsvRow& row : r.detection_rows) {
            EXPECT_EQ(row.fields.at(kGroundVelocity) != "nan", c.csv_ground_velocity);
        }
        EXPECT_EQ(r.frame_rows[0].number(kVsX) != 0, c.csv_ground_velocity);
    }
}

TEST_F(VelocityCorrectionReplay, ConfiguredPositionIdArrivesInEveryDatagram)
{
    writeRecording(dir, framesOf(movingSensor(), 2), kStartNs);
    for (const char* id : {"0", "513", "65534"}) {
        SCOPED_TRACE(id);
        const ReplayResult r = replay(dir, {kPruneEverywhere, std::string("-Dposition_id=") + id});
        ASSERT_EQ(r.exit_code, 0) << r.console;
        ASSERT_EQ(r.frames.size(), 2u);
        for (const auto& [index, frame] : r.frames) {
            EXPECT_EQ(frame.position_id, std::stoul(id)) << "frame " << index;
        }
    }
}

}  // namespace
