/*
 * Pins down the scene arithmetic with numbers worked out by hand and with a second copy of the
 * radial velocity model. Two sign rules run through the cases: a shrinking range has a negative
 * velocity, and azimuth is negative towards +y, so the reported vs_y is the negated sensor vy.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "recording_generator/ego_motion.h"

using namespace kelvaro::recording;

namespace {

constexpr double kDegToRad = M_PI / 180.0;

// Radial velocity of a static point at azimuth a as dsp_server's fit models it.
double fittedModel(double azimuth_deg, const ReportedSensorVelocity& r)
{
    const double a = azimuth_deg * kDegToRad;
    // Negative when the sensor closes in: vs_x 10 at azimuth 0 gives -10.
    return -(r.vs_x * std::cos(a) + r.vs_y * std::sin(a));
}

}  // namespace

TEST(EgoMotion, StaticScatterersFollowTheFittedModelFromEveryFrame)
{
    EgoMotionScene scene;
    scene.sensor_vx_mps = 8;
    scene.sensor_vy_mps = 1.5;
    // 41 points from -50 to 50 degrees, 15 to 80 m away, amplitude 60.
    scene.scatterers = staticScatterers(41, 50, 15, 80, 60);
    const ReportedSensorVelocity r = reportedSensorVelocity(8, 1.5);
    // The later time shows that the model also holds at the azimuths the points have moved to, not
    // just at the starting ones.
    for (double t : {0.0, 0.3}) {
        for (const SeenScatterer& s : seenAt(scene, t)) {
            EXPECT_NEAR(s.target.velocity_mps, fittedModel(s.target.azimuth_deg, r), 1e-9);
            EXPECT_DOUBLE_EQ(s.ground_velocity_mps, 0);
            EXPECT_DOUBLE_EQ(s.target.amplitude, 60);
        }
    }
}

TEST(EgoMotion, StaticScatterersSpreadOverAzimuthAndRange)
{
    const std::vector<GroundScatterer> s = staticScatterers(41, 50, 15, 80, 60);
    EgoMotionScene scene;
    scene.scatterers = s;
    const std::vector<Target> t = targetsAt(scene, 0);
    ASSERT_EQ(t.size(), 41u);
    EXPECT_NEAR(t.front().azimuth_deg, -50, 1e-9);
    EXPECT_NEAR(t.back().azimuth_deg, 50, 1e-9);
    for (std::size_t i = 0; i < t.size(); ++i) {
        EXPECT_GE(t[i].range_m, 15);
        EXPECT_LE(t[i].range_m, 80);
        EXPECT_DOUBLE_EQ(t[i].elevation_deg, 0);
        if (i > 0) {
            EXPECT_GT(std::fabs(t[i].range_m - t[i - 1].range_m), 1.0) << "azimuth neighbours " << i;
        }
    }
}

TEST(EgoMotion, TheSceneMovesByTheRelativeVelocity)
{
    EgoMotionScene scene;
    scene.sensor_vx_mps = 10;
    scene.scatterers = {mover(50, 0, 0, 0, 1), mover(40, -90, 0, 0, 1)};
    const std::vector<Target> later = targetsAt(scene, 0.5);
    EXPECT_NEAR(later[0].range_m, 45, 1e-9);  // straight ahead: approached by 5 m
    EXPECT_NEAR(later[0].velocity_mps, -10, 1e-9);
    // The sensor moves 5 m, so the point at (0, 40) is now seen at (-5, 40): 90 degrees plus
    // atan(5 / 40) = 7.125.
    EXPECT_NEAR(later[1].azimuth_deg, -97.125, 1e-3);  // abeam towards +y: falls behind
}

// Frame k's velocity holds until frame k + 1; past the list the last one holds on.
TEST(EgoMotion, AVelocityPerFrameMovesTheSensorAlongItsPath)
{
    const std::vector<GroundScatterer> ahead = {mover(50, 0, 0, 0, 1)};
    const std::vector<std::pair<double, double>> velocities = {{10, 0}, {0, 5}};
    struct Case {
        long frame;
        double range, azimuth, velocity;
    };
    // Frame 1 is 10 * 0.5 = 5 m closer, and its sideways velocity gives no range rate. Frame 2
    // adds 2.5 m sideways: the point lies at (45, -2.5), azimuth atan(2.5 / 45) = 3.18 degrees,
    // and recedes at 5 * 2.5 / 45.07 = 0.277 m/s.
    for (const Case& c : {Case{0, 50, 0, -10}, Case{1, 45, 0, 0}, Case{2, std::hypot(45, 2.5), 3.17983, 0.27735}}) {
        SCOPED_TRACE(c.frame);
        const Target t = seenAtFrame(ahead, velocities, c.frame, 0.5).front().target;
        EXPECT_NEAR(t.range_m, c.range, 1e-9);
        EXPECT_NEAR(t.azimuth_deg, c.azimuth, 1e-5);
        EXPECT_NEAR(t.velocity_mps, c.velocity, 1e-5);
    }

    // One velocity for every frame is the scene of a sensor moving steadily.
    EgoMotionScene steady;
    steady.sensor_vx_mps = 8;
    steady.sensor_vy_mps = 1.5;
    steady.scatterers = staticScatterers(5, 50, 15, 80, 60);
    // The single velocity holds through frame 3, which at 0.1 s a frame is the 0.3 s asked of
    // seenAt.
    const std::vector<SeenScatterer> along = seenAtFrame(steady.scatterers, {{8, 1.5}}, 3, 0.1);
    const std::vector<SeenScatterer> at = seenAt(steady, 0.3);
    ASSERT_EQ(along.size(), at.size());
    for (std::size_t i = 0; i < at.size(); ++i) {
        EXPECT_NEAR(along[i].target.range_m, at[i].target.range_m, 1e-9);
        EXPECT_NEAR(along[i].target.azimuth_deg, at[i].target.azimuth_deg, 1e-9);
        EXPECT_NEAR(along[i].target.velocity_mps, at[i].target.velocity_mps, 1e-9);
    }
}

TEST(EgoMotion, MoversKeepTheirRadialVelocityOverGround)
{
    EgoMotionScene scene;
    scene.sensor_vx_mps = 8;
    scene.sensor_vy_mps = 1.5;
    // Straight ahead and driving towards the sensor at 6 m/s; and at azimuth -90 (towards +y) driving off.
    scene.scatterers = {mover(30, 0, -6, 0, 1), mover(20, -90, 0, 4, 1)};
    const std::vector<SeenScatterer> seen = seenAt(scene, 0);
    const ReportedSensorVelocity r = reportedSensorVelocity(8, 1.5);
    EXPECT_NEAR(seen[0].ground_velocity_mps, -6, 1e-9);
    EXPECT_NEAR(seen[1].ground_velocity_mps, 4, 1e-9);
    for (const SeenScatterer& s : seen) {
        // The sensor's share adds to the ground velocity: -6 - 8 = -14 for the first mover, 4 -
        // 1.5 = 2.5 for the second.
        EXPECT_NEAR(s.target.velocity_mps, s.ground_velocity_mps + fittedModel(s.target.azimuth_deg, r), 1e-9);
    }
}

TEST(EgoMotion, ReportedSensorVelocity)
{
    struct Case {
        double vx, vy, vs_x, vs_y, speed, alpha;
    };
    // alpha is atan(vy / vx) without regard to the quadrant: the reversing case gives atan(1 / -6)
    // = -9.46 degrees, not 170.54.
    for (const Case& c : {Case{8, 1.5, 8, -1.5, 8.139410, 10.619655}, Case{10, 0, 10, 0, 10, 0},
                          Case{-6, 1, -6, -1, 6.082763, -9.462322}}) {
        const ReportedSensorVelocity r = reportedSensorVelocity(c.vx, c.vy);
        EXPECT_DOUBLE_EQ(r.vs_x, c.vs_x);
        EXPECT_DOUBLE_EQ(r.vs_y, c.vs_y);
        EXPECT_NEAR(r.speed, c.speed, 1e-6);
        EXPECT_NEAR(r.alpha_deg, c.alpha, 1e-6);
    }
}
