/*
 * Checks the conversions between polar detections and Cartesian points, and the box that limits
 * which points are converted. One test compares polar input with hand-computed coordinates, one
 * probes the edges of the box, and one sends points to polar and back. The last relies on the
 * comparison helpers, so it also checks that they reject a small difference and a different
 * length.
 */
#include "publisher/coordinate_conversion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kHalfPi = 1.5707963267948966f;

TEST(CoordinateConversion, PolarToXyzAzimuthGrowsTowardsNegativeY)
{
    struct Case {
        float range, azimuth, elevation;
        float x, y, z;
    };
    const Case cases[] = {
        {10, 0, 0, 10, 0, 0},
        {10, kHalfPi, 0, 0, -10, 0},
        {10, -kHalfPi, 0, 0, 10, 0},
        {10, 0, kHalfPi, 0, 0, 10},
        {20, 0.5f, 0.1f, 20 * std::cos(0.5f) * std::cos(0.1f), -20 * std::sin(0.5f) * std::cos(0.1f),
         20 * std::sin(0.1f)},
    };
    for (const auto& c : cases) {
        // Velocity 3, signal-to-noise ratio 15 and ground velocity -1 must come through unchanged,
        // whatever the angles are.
        const polar_point_t p{c.range, c.azimuth, c.elevation, 3.0f, 15.0f, -1.0f, 7};
        const xyz_detection d = detection_polar_to_xyz(&p);
        EXPECT_NEAR(d.x, c.x, 1e-5);
        EXPECT_NEAR(d.y, c.y, 1e-5);
        EXPECT_NEAR(d.z, c.z, 1e-5);
        EXPECT_EQ(d.velocity, 3.0f);
        EXPECT_EQ(d.snr, 15.0f);
        EXPECT_EQ(d.ground_velocity, -1.0f);
    }
}

TEST(CoordinateConversion, RangeBoxIsAsymmetricInY)
{
    // The same 400.5 is accepted as y and refused as x.
    EXPECT_TRUE(isInRange(0, 400.5f, 0));
    EXPECT_FALSE(isInRange(400.5f, 0, 0));
    EXPECT_TRUE(isInRange(-400, -400, -137));
    EXPECT_FALSE(isInRange(0, 0, 137.5f));
    // A NaN coordinate has to count as outside.
    EXPECT_FALSE(isInRange(std::nanf(""), 0, 0));
}

TEST(CoordinateConversion, XyzToPolarRoundTripsAndSkipsPointsOutsideTheBox)
{
    const std::vector<xyz_point> points = {{10, -5, 2}, {500, 0, 0}, {3, 4, 0}};
    std::vector<polar_point_t> polar;
    testing::internal::CaptureStdout();
    xyz_to_polar(points, polar);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "xyz_to_polar: xyz_point is outside kelvaro range:  X: 500 Y: 0 Z: 0\n");
    // The refused point leaves no gap: three points in, two out, in order.
    ASSERT_EQ(polar.size(), 2u);
    std::vector<xyz_point> back;
    polar_to_xyz(polar, back);
    EXPECT_TRUE(xyz_point_vectors_equal(back, {{10, -5, 2}, {3, 4, 0}}));
    EXPECT_FALSE(xyz_point_vectors_equal(back, {{10, -5, 2}}));
    EXPECT_FALSE(xyz_points_equal({0, 0, 0}, {0, 0.0005f, 0}));
}

}  // namespace
