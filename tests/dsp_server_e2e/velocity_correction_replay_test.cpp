// Recordings of a sensor moving through a static scene with a few movers, replayed through the
// real dsp_server: the sensor velocity in the frames CSV, the ground velocities in the datagrams and
// the detections CSV, and which of them each publication setting lets out. Each test runs in its
// own private network namespace (root needed, skipped otherwise) and scratch directory.

#include "private_network_fixture.h"
#include "replay_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace kelvaro::recording;

namespace {

constexpr uint64_t kStartNs = 1600000000000000000ULL;
const std::string kPruneEverywhere = "-Dpeak_pruning_range=120";

// Detections CSV columns.
enum Column { kVelocity = 2, kGroundVelocity = 3, kX = 4, kY = 5 };
// Frames CSV columns.
enum FrameColumn { kNumStaticPoints = 5, kNumClusters = 6, kVsX = 7, kVsY = 8, kVsMag = 9, kVsAlpha = 10 };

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

// The scatterer whose reported point lies nearest (x, y) at time t, and how far off it is.
struct Nearest {
    std::size_t index;
    double distance;
};
Nearest nearestScatterer(const EgoMotionScene& scene, double t, double x, double y)
{
    Nearest best{0, 1e9};
    const std::vector<SeenScatterer> seen = seenAt(scene, t);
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

            const Nearest n = nearestScatterer(scene, 0.1 * f, p.x, p.y);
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
