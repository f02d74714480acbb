// The velocity correction of a real processor on detections placed by hand: what it writes into the
// frame summary, the detections and the published points, and when and how it gives up.

#include "gpu/radar_processor.h"
#include "gpu/speed_median_history.h"
#include "support/captured_log.h"
#include "support/scratch_directory.h"
#include "test_application.h"

#include <gtest/gtest.h>

#include <Poco/Format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Keys = std::vector<std::pair<std::string, std::string>>;
constexpr double kPi = 3.141592653589793;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Spot {
    float range;     // m
    float azimuth;   // degrees
    float velocity;  // m/s, radial
    float snr = 20;  // dB
};

// Radial velocity of a static point at `azimuth` for a sensor moving with (vs_x, vs_y), in the
// convention of the fit: vs_x along azimuth 0, vs_y along azimuth +90 degrees.
float staticVelocity(float azimuth, float vs_x, float vs_y)
{
    const double a = azimuth * kPi / 180.0;
    return static_cast<float>(-(vs_x * std::cos(a) + vs_y * std::sin(a)));
}

// Static points every half degree from -45 to 45 degrees at ranges between 15 and 75 m.
std::vector<Spot> staticScene(float vs_x, float vs_y)
{
    std::vector<Spot> spots;
    for (int i = 0; i <= 180; ++i) {
        const float azimuth = -45.0f + 0.5f * static_cast<float>(i);
        spots.push_back({15.0f + static_cast<float>((i * 37) % 61), azimuth, staticVelocity(azimuth, vs_x, vs_y)});
    }
    return spots;
}

std::vector<Spot> operator+(std::vector<Spot> a, const std::vector<Spot>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class VelocityCorrection : public testing::Test {
protected:
    void start(Keys keys = {})
    {
        stop();
        // Live capture would need the capture devices; direct reads open them only per frame.
        keys.insert(keys.begin(), {"disable_v4l", "true"});
        keys.emplace_back("peakval", KELVARO_PEAKVAL_FILE);
        keys.emplace_back("debug_mode", "true");
        app = std::make_unique<TestApplication>(keys);
        // After the application, which gives every logger its console channel.
        log = std::make_unique<CapturedLog>("RadarProcessor");
        processor = std::make_unique<RadarProcessor>(*app);
        ASSERT_EQ(processor->initialize(), 0);
        ASSERT_EQ(cudaStreamCreateWithFlags(&stream, cudaStreamNonBlocking), cudaSuccess);
        speedMedianHistory() = SpeedMedianHistory{};
    }
    void stop()
    {
        if (processor) {
            processor->shutdown();
        }
        processor.reset();
        log.reset();
        app.reset();
        Poco::Logger::get("RadarProcessor").setLevel(Poco::Message::PRIO_INFORMATION);
    }
    void TearDown() override { stop(); }

    // Loads the spots as the frame's detections, as the chain leaves them before the correction:
    // both copies filled, no neighbours, not visited, no cluster, ground velocity NaN, and the
    // cluster table cleared.
    int run(const std::vector<Spot>& spots, bool clear_clusters = true)
    {
        if (clear_clusters) {
            std::fill(processor->clusters(), processor->clusters() + app->config().getInt("rvc_max_clusters"),
                      cluster{});
        }
        detection* device = processor->deviceDetections();
        detection* host = processor->hostDetections();
        for (std::size_t i = 0; i < spots.size(); ++i) {
            detection d{};
            d.id = static_cast<int>(i);
            d.range = spots[i].range;
            d.azimuth = spots[i].azimuth;
            d.velocity = spots[i].velocity;
            d.snr = spots[i].snr;
            const double a = std::fmod(spots[i].azimuth, 360.0f) * kPi / 180.0;
            d.x = d.range * std::cos(static_cast<float>(a));
            d.y = d.range * std::sin(static_cast<float>(-a));
            d.ground_velocity = kNaN;
            device[i] = d;
            host[i] = d;
        }
        return processor->runVelocityCorrection(static_cast<int>(spots.size()), &stream);
    }

    const frame_metadata& summary() const { return processor->frameMetadata(); }
    const detection& detectionAt(std::size_t i) const { return processor->hostDetections()[i]; }

    ScratchDirectory scratch;
    std::unique_ptr<TestApplication> app;
    std::unique_ptr<CapturedLog> log;
    std::unique_ptr<RadarProcessor> processor;
    cudaStream_t stream = nullptr;
};

// Points that are no part of the static scene: (range, azimuth, own radial velocity over ground).
std::vector<Spot> movers(float vs_x, float vs_y)
{
    const Spot own[] = {{30, -20, 6}, {42, 5, -4.5f}, {55, 33, 8}, {25, 12, -7}};
    std::vector<Spot> spots;
    for (const Spot& m : own) {
        spots.push_back({m.range, m.azimuth, m.velocity + staticVelocity(m.azimuth, vs_x, vs_y)});
    }
    return spots;
}

TEST_F(VelocityCorrection, StaticSceneGivesTheSensorVelocityAndEveryPointItsVelocityOverGround)
{
    // The angle is measured for a sensor moving towards azimuth 0 when most points approach, and
    // for one moving away from it otherwise.
    struct Case {
        const char* motion;
        float vs_x;
        float vs_y;
        float alpha;  // degrees
        std::size_t movers = 4;
        int static_points = 0;
    };
    const Case cases[] = {
        {"ahead and to positive azimuths", 10.0f, 2.0f, -11.309932f},
        {"ahead and to negative azimuths", 7.0f, -3.0f, 23.198591f},
        {"backwards", -6.0f, 1.0f, 9.462322f},
        // 92 points approach and 92 recede: a tie counts as moving away.
        {"sideways, as many points approaching as receding", 0.0f, 5.0f, 90.0f, 3, 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.motion);
        start();
        std::vector<Spot> spots = movers(c.vs_x, c.vs_y);
        spots.resize(c.movers);
        spots = spots + staticScene(c.vs_x, c.vs_y);
        ASSERT_EQ(run(spots), 0);

        const frame_metadata& f = summary();
        EXPECT_NEAR(f.vs_x, c.vs_x, 1e-3);
        EXPECT_NEAR(f.vs_y, c.vs_y, 1e-3);
        EXPECT_NEAR(f.vs_xy_mag, std::hypot(c.vs_x, c.vs_y), 1e-3);
        EXPECT_NEAR(f.vs_alpha, c.alpha, 1e-3);
        EXPECT_EQ(f.num_static_points, c.static_points);
        EXPECT_GE(f.num_clusters, 1);
        EXPECT_TRUE(
            log->contains(Poco::format("Sensor velocity magnitude / angle:     %10.06f / %10.06f (X:%10.06f, "
                                       "Y:%10.06f)",
                                       static_cast<double>(f.vs_xy_mag), static_cast<double>(f.vs_alpha),
                                       static_cast<double>(f.vs_x), static_cast<double>(f.vs_y))));

        const std::vector<Spot> own = movers(0, 0);
        for (std::size_t i = 0; i < spots.size(); ++i) {
            const float expected = i < c.movers ? own[i].velocity : 0.0f;
            EXPECT_NEAR(detectionAt(i).ground_velocity, expected, 2e-3) << "detection " << i;
            EXPECT_EQ(processor->polarResults()[i].ground_velocity, detectionAt(i).ground_velocity);
            EXPECT_NE(detectionAt(i).cluster_number, 0) << "every kept point is labelled";
        }
    }
}

TEST_F(VelocityCorrection, StageTimesArePrintedWithDebugTiming)
{
    start({{"debug_timing", "true"}});
    testing::internal::CaptureStdout();
    ASSERT_EQ(run(staticScene(10, 0)), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    for (const char* label : {"Covariance", "pdist2", "DBSCAN", "pinv2", "gnd_vel"}) {
        EXPECT_NE(out.find(std::string(label) + " elapsed = "), std::string::npos) << label;
    }
}

struct SkipCase {
    const char* name;
    std::vector<Spot> spots;
    Keys keys;
    const char* message;  // the last message the correction logs
    int static_points;
};

// n points on one arc of the static curve, too sparse for DBSCAN's minimum of 10 neighbours.
std::vector<Spot> sparse(int n, float range = 20, float snr = 20)
{
    std::vector<Spot> spots;
    for (int i = 0; i < n; ++i) {
        const float azimuth = -40.0f + 80.0f * static_cast<float>(i) / static_cast<float>(n);
        spots.push_back({range, azimuth, staticVelocity(azimuth, 10, 0), snr});
    }
    return spots;
}

std::vector<Spot> withStatic(std::vector<Spot> spots, int statics, float velocity = 0.1f)
{
    for (int i = 0; i < statics; ++i) {
        spots[static_cast<std::size_t>(i)].velocity = velocity;
    }
    return spots;
}

std::vector<Spot> oneAzimuth(int n)
{
    std::vector<Spot> spots;
    for (int i = 0; i < n; ++i) {
        spots.push_back({20, 12.5f, -3.0f - 0.1f * static_cast<float>(i)});
    }
    return spots;
}

const char* const kTooFew = "Skipping RVC: not enough points to attempt clustering";
const char* const kNoCluster = "pinv2: azimuth range too small";

std::vector<SkipCase> skipCases()
{
    std::vector<Spot> near = sparse(10);
    for (std::size_t i = 0; i < 5; ++i) {
        near[i].range = 9.99f;
    }
    return {
        {"ExactlyTheMinimumOfKeptPoints", withStatic(sparse(5), 1), {}, kTooFew, 1},
        {"OneMorePointGoesOnToClustering", sparse(6), {}, kNoCluster, 0},
        {"NearPointsAreDropped", near, {}, kTooFew, 0},
        {"NearPointsStayWithoutTheRangeFilter", near, {{"rvc_range_filter", "false"}}, kNoCluster, 0},
        {"StaticShareAboveTheLimit",
         withStatic(sparse(8), 3),
         {},
         "Skipping RVC: static points ratio (0.375000) > limit (0.25)",
         3},
        {"StaticShareAtTheLimit", withStatic(sparse(8), 2), {}, kNoCluster, 2},
        {"VelocityAtTheStaticBoundIsNotStatic", withStatic(sparse(8), 3, -0.5f), {}, kNoCluster, 0},
        {"AllPointsAtOneAzimuth", oneAzimuth(8), {}, "Covariant Matrix determinant is zero - no inverse exists!", 0},
    };
}

void PrintTo(const SkipCase& c, std::ostream* os)
{
    *os << c.name;
}

class VelocityCorrectionSkips : public VelocityCorrection, public testing::WithParamInterface<SkipCase> {};

// A skipped frame's summary is its own: the static points it counted, no clusters (none of these
// frames finds one), and no motion of the sensor or the vehicle.
TEST_P(VelocityCorrectionSkips, DescribeTheirOwnFrameAndLeaveTheGroundVelocitiesUnwritten)
{
    const SkipCase& c = GetParam();
    Keys keys = c.keys;
    keys.emplace_back("rvc_extrinsics", "true");
    start(keys);
    // A good frame first, with a static point and a few clusters, so that whatever the skipped
    // frame left of it would show.
    ASSERT_EQ(run(withStatic(movers(10, 2), 1) + staticScene(10, 2)), 0);
    ASSERT_EQ(summary().num_static_points, 1);
    ASSERT_GT(summary().num_clusters, 0);
    ASSERT_NE(summary().car_velocity, 0.0f);

    EXPECT_EQ(run(c.spots), -1);
    ASSERT_FALSE(log->messages().empty());
    EXPECT_EQ(log->messages().back(), c.message);
    const frame_metadata& f = summary();
    EXPECT_EQ(f.num_static_points, c.static_points);
    EXPECT_EQ(f.num_clusters, 0);
    for (const float field :
         {f.vs_x, f.vs_y, f.vs_xy_mag, f.vs_alpha, f.car_velocity, f.car_yaw_rate, f.car_turn_radius}) {
        EXPECT_EQ(field, 0.0f);
    }
    for (std::size_t i = 0; i < c.spots.size(); ++i) {
        EXPECT_TRUE(std::isnan(detectionAt(i).ground_velocity)) << "detection " << i;
    }
}

TEST_F(VelocityCorrection, AFrameWithoutClustersNeverSolvesAnEarlierFramesCluster)
{
    start();
    ASSERT_EQ(run(staticScene(10, 2)), 0);
    EXPECT_EQ(run(sparse(8), false), -1);
    EXPECT_EQ(log->messages().back(), kNoCluster);
    EXPECT_EQ(summary().num_clusters, 0);
    EXPECT_EQ(summary().vs_x, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Skips, VelocityCorrectionSkips, testing::ValuesIn(skipCases()),
                         [](const testing::TestParamInfo<SkipCase>& info) { return info.param.name; });

TEST_F(VelocityCorrection, DenseMinimumOfNeighboursFromTheThresholdOfKeptPoints)
{
    // 181 kept points; a sparse minimum no point can reach leaves only the dense one to cluster with.
    const std::vector<Spot> spots = staticScene(10, 0);
    for (const auto& [threshold, result] : {std::make_pair("181", 0), std::make_pair("182", -1)}) {
        SCOPED_TRACE(threshold);
        start({{"rvc_dbscan_points_thresh", threshold}, {"rvc_min_points_dbscan_sparse", "1000"}});
        EXPECT_EQ(run(spots), result);
    }
}

TEST_F(VelocityCorrection, SnrFilterActsFromTheMinimumNumberOfDetections)
{
    start();
    // All but five points of a dense arc below the SNR threshold of 8 dB.
    for (int n : {999, 1000}) {
        SCOPED_TRACE(n);
        std::vector<Spot> spots = sparse(n);
        for (std::size_t i = 5; i < spots.size(); ++i) {
            spots[i].snr = 7.9f;
        }
        EXPECT_EQ(run(spots), n < 1000 ? 0 : -1);
        EXPECT_EQ(log->contains(kTooFew), n == 1000);
    }
}

// One frame of a static scene seen from a sensor moving at `speed` towards `angle` (degrees, as
// reported in vs_alpha), moving forwards.
std::vector<Spot> movingAt(float speed, float angle)
{
    const double a = angle * kPi / 180.0;
    return staticScene(static_cast<float>(speed * std::cos(a)), static_cast<float>(-speed * std::sin(a)));
}

TEST_F(VelocityCorrection, MedianOfThreeActsFromTheFourthSolvedFrame)
{
    start();
    struct Frame {
        float speed;
        float angle;
        float reported_speed;
        float reported_angle;
    };
    const Frame frames[] = {
        {10, 1, 10, 1}, {11, 2, 11, 2},
        {12, 3, 12, 3}, {13, 4, 12, 3},  // slots 13, 11, 12: the middle one, with its own angle
        {30, 5, 13, 4},                  // a spike: slots 13, 30, 12
        {14, 6, 14, 6},                  // slots 13, 30, 14
    };
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.speed);
        ASSERT_EQ(run(movingAt(f.speed, f.angle)), 0);
        EXPECT_NEAR(summary().vs_xy_mag, f.reported_speed, 1e-3);
        EXPECT_NEAR(summary().vs_alpha, f.reported_angle, 1e-3);
        const double a = f.reported_angle * kPi / 180.0;
        EXPECT_NEAR(summary().vs_x, f.reported_speed * std::cos(a), 1e-3);
        EXPECT_NEAR(summary().vs_y, -f.reported_speed * std::sin(a), 1e-3);
        // Ground velocities follow the filtered motion.
        EXPECT_NEAR(detectionAt(90).ground_velocity, detectionAt(90).velocity + summary().vs_x, 1e-4);
    }
}

// Sideways, the majority of approaching or receding points follows the small forward component,
// here alternating: every frame's angle is taken with another direction than the last frame's.
// With the speed rising, the median from the fourth frame on is the previous frame, whose velocity
// must come out as solved, not mirrored by the current frame's direction.
TEST_F(VelocityCorrection, MedianFrameKeepsItsOwnVelocityWhenTheDirectionFlips)
{
    start();
    struct Frame {
        float vs_x;
        float vs_y;
        std::size_t reported;  // the frame whose velocity is reported
        float reported_alpha;  // degrees
    };
    const Frame frames[] = {
        {0.3f, 5.0f, 0, -86.5664f},  {-0.3f, 5.1f, 1, 86.6335f}, {0.3f, 5.2f, 2, -86.6981f},
        {-0.3f, 5.3f, 2, -86.6981f}, {0.3f, 5.4f, 3, 86.7603f},  {-0.3f, 5.5f, 4, -86.8202f},
    };
    for (std::size_t k = 0; k < std::size(frames); ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(run(staticScene(frames[k].vs_x, frames[k].vs_y)), 0);
        const Frame& reported = frames[frames[k].reported];
        EXPECT_NEAR(summary().vs_x, reported.vs_x, 1e-3);
        EXPECT_NEAR(summary().vs_y, reported.vs_y, 1e-3);
        EXPECT_NEAR(summary().vs_xy_mag, std::hypot(reported.vs_x, reported.vs_y), 1e-3);
        EXPECT_NEAR(summary().vs_alpha, frames[k].reported_alpha, 1e-3);
    }
}

// Points at rest relative to the sensor: the widest cluster's radial velocities are all exactly 0.
TEST_F(VelocityCorrection, ASensorAtRestHasSpeedAndAngleZeroInEveryFrame)
{
    // Every point of that cluster is static, so any share of static points has to be accepted.
    start({{"rvc_static_points_limit", "1"}});
    std::vector<Spot> spots = staticScene(0, 0);
    for (int i = 0; i < 30; ++i) {
        spots.push_back({40, -2.0f + 0.1f * static_cast<float>(i), -10});
    }
    // The fourth frame is the first the median filter acts on.
    for (int frame = 0; frame < 4; ++frame) {
        SCOPED_TRACE(frame);
        ASSERT_EQ(run(spots), 0);
        EXPECT_EQ(summary().vs_xy_mag, 0.0f);
        EXPECT_EQ(summary().vs_alpha, 0.0f);
        EXPECT_EQ(summary().vs_x, 0.0f);
        EXPECT_EQ(summary().vs_y, 0.0f);
        for (std::size_t i = 0; i < spots.size(); ++i) {
            EXPECT_EQ(detectionAt(i).ground_velocity, spots[i].velocity) << "detection " << i;
        }
    }
}

TEST_F(VelocityCorrection, WithoutTheMedianFilterASpikePassesAndTheHistoryStaysPut)
{
    start({{"rvc_median_filter", "false"}});
    for (float speed : {10.0f, 11.0f, 12.0f, 30.0f}) {
        ASSERT_EQ(run(movingAt(speed, 0)), 0);
        EXPECT_NEAR(summary().vs_xy_mag, speed, 1e-3);
    }
    EXPECT_EQ(speedMedianHistory().write_index, 0);
}

// A dense narrow arc of 120 points of one sensor velocity, then a sparser wide arc of another.
std::vector<Spot> twoClusters(int wide_points = 90)
{
    std::vector<Spot> spots;
    for (int i = 0; i < 120; ++i) {
        const float azimuth = -3.0f + 0.05f * static_cast<float>(i);
        spots.push_back({20, azimuth, staticVelocity(azimuth, 12, 0)});
    }
    for (int i = 0; i < wide_points; ++i) {
        const float azimuth = -30.0f + 0.5f * static_cast<float>(i);
        spots.push_back({40, azimuth, staticVelocity(azimuth, 5, 1)});
    }
    return spots;
}

TEST_F(VelocityCorrection, ClusterSelectionRules)
{
    struct Case {
        const char* rule;
        float vs_x;
        const char* error;
        std::vector<Spot> spots = twoClusters();
        bool tie = false;  // both clusters have as many points
    };
    const Case cases[] = {
        {"0", 12, nullptr},                          // most points: the narrow arc
        {"0", 12, nullptr, twoClusters(120), true},  // a tie keeps the earlier cluster, the narrow arc
        {"1", 5, nullptr},                           // widest azimuth span
        {"2", 12, "Unimplemented cluster selection option: 2"},
        {"7", 12, "Unknown cluster selection option: 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rule " << c.rule << (c.tie ? ", a tie" : ""));
        start({{"rvc_cluster_select", c.rule}});
        ASSERT_EQ(run(c.spots), 0);
        EXPECT_EQ(summary().num_clusters, 2);
        ASSERT_EQ(processor->clusters()[0].num_points == processor->clusters()[1].num_points, c.tie);
        EXPECT_NEAR(summary().vs_x, c.vs_x, 1e-3);
        EXPECT_EQ(c.error != nullptr && log->contains(c.error), c.error != nullptr);
    }
}

TEST_F(VelocityCorrection, VehicleMotionFromTheMountingGeometry)
{
    struct Case {
        const char* name;
        Keys keys;
        float speed;
        float angle;
        double lx, ly, mount;
    };
    const Case cases[] = {
        {"radar ahead of the axle, turned by 30 degrees", {{"car_radar_mount_angle", "30"}}, 10, 5, 2.5, 0, 30},
        {"radar off the centre line",
         {{"car_axle_to_radar_x", "3.5"}, {"car_axle_to_radar_y", "-0.8"}, {"car_radar_mount_angle", "-400"}},
         8,
         -12,
         3.5,
         -0.8,
         -400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Keys keys = c.keys;
        keys.emplace_back("rvc_extrinsics", "true");
        start(keys);
        ASSERT_EQ(run(movingAt(c.speed, c.angle)), 0);
        const double mount = std::remainder(-c.mount, 720.0);  // wrapped into [-360, 360]
        const double theta = (c.angle + mount) * kPi / 180.0;
        const double velocity = (std::cos(theta) - c.ly / c.lx * std::sin(theta)) * c.speed;
        const double yaw_rate = std::sin(theta) / c.lx * c.speed;
        EXPECT_NEAR(summary().car_velocity, velocity, 1e-3);
        EXPECT_NEAR(summary().car_yaw_rate, yaw_rate, 1e-4);
        EXPECT_NEAR(summary().car_turn_radius, velocity / yaw_rate, 1e-2 * std::fabs(velocity / yaw_rate));
        EXPECT_FALSE(log->contains("Car velocity / yaw rate / turn radius:")) << "only in replay mode";
    }
}

TEST_F(VelocityCorrection, StraightMotionHasNoYawRateAndAnEndlessTurnRadius)
{
    start({{"rvc_extrinsics", "true"}, {"replay_mode", "true"}});
    ASSERT_EQ(run(movingAt(9, 0)), 0);
    EXPECT_NEAR(summary().car_velocity, 9.0f, 1e-3);
    EXPECT_NEAR(summary().car_yaw_rate, 0.0f, 1e-5);
    EXPECT_GT(std::fabs(summary().car_turn_radius), 1e5f);
    EXPECT_TRUE(log->contains("Car velocity / yaw rate / turn radius:"));
}

}  // namespace
