/*
 * Checks which bins a target should be detected in and which physical values those bins are
 * reported as. A range mode selects the bin size, and the geometry and a target then give an
 * ExpectedDetection. The table covers the way from target to bins, including wrapping and the
 * limits of what can be detected, and a later test follows the way back from bins to metres and
 * degrees. The default scene has to stay within those limits in all four modes.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "recording_generator/scene_model.h"

using namespace kelvaro::recording;

namespace {

// The mode has to be one of the four known names, because the result is dereferenced without a
// check. The other geometry values keep their defaults.
RadarGeometry geometryFor(const char* mode)
{
    RadarGeometry g;
    g.range_bin_size = *rangeBinSizeForMode(mode);
    return g;
}

Target target(double range, double vel, double az, double el)
{
    Target t;
    t.range_m = range;
    t.velocity_mps = vel;
    t.azimuth_deg = az;
    t.elevation_deg = el;
    return t;
}

}  // namespace

TEST(SceneModel, RangeModesChooseTheRangeBinSize)
{
    EXPECT_FLOAT_EQ(*rangeBinSizeForMode("short"), 0.0390625f);
    EXPECT_FLOAT_EQ(*rangeBinSizeForMode("medium"), 0.390625f);
    EXPECT_FLOAT_EQ(*rangeBinSizeForMode("long"), 0.78125f);
    EXPECT_FLOAT_EQ(*rangeBinSizeForMode("ultra-long"), 1.5625f);
    // Mode names are case-sensitive, and an unknown one gives an empty result.
    EXPECT_FALSE(rangeBinSizeForMode("Long"));
}

TEST(SceneModel, BinMapping)
{
    struct Case {
        const char* what;
        const char* mode;
        Target target;
        int range_idx, doppler_idx, unwrapped, velocity_idx, azimuth_idx, elevation_idx;
        bool range_tested, velocity_resolvable, elevation_in_band;
    };
    // Range 20 gives (20 + 0.175) / 0.390625 = 51.6, so bin 52. Velocity 3.5 gives 3.5 / 0.0409 =
    // 85.6, so 86: velocity_idx is 768 + 86 = 854 and doppler_idx (64 + 86) mod 128 = 22. Velocity
    // 40 gives 978, which wraps by 1536 to -558. Range 110 gives bin 282, which aliases by 256 to
    // 26.
    const Case cases[] = {
        {"broadside, at rest", "medium", target(20, 0, 0, 0), 52, 64, 0, 768, 128, 128, true, true, true},
        {"approaching", "medium", target(20, 3.5, 0, 0), 52, 22, 86, 854, 128, 128, true, true, true},
        {"receding", "medium", target(20, -3.5, 0, 0), 52, 106, -86, 682, 128, 128, true, true, true},
        {"beyond the Doppler unwrap wraps", "medium", target(20, 40, 0, 0), 52, 18, -558, 210, 128, 128, true, true,
         true},
        {"past the unwrap candidates", "medium", target(20, 29, 0, 0), 52, 5, 709, 1477, 128, 128, true, false, true},
        {"short range", "short", target(5, 0, 0, 0), 132, 64, 0, 768, 128, 128, true, true, true},
        {"long range", "long", target(150, 0, 0, 0), 192, 64, 0, 768, 128, 128, true, true, true},
        {"ultra-long range", "ultra-long", target(300, 0, 0, 0), 192, 64, 0, 768, 128, 128, true, true, true},
        {"past the CFAR span", "medium", target(95, 0, 0, 0), 244, 64, 0, 768, 128, 128, false, true, true},
        {"beat frequency aliases", "medium", target(110, 0, 0, 0), 26, 64, 0, 768, 128, 128, true, true, true},
        {"nearer than the range correction", "medium", target(0, 0, 0, 0), 0, 64, 0, 768, 128, 128, false, true, true},
        {"azimuth right", "medium", target(20, 0, 15, 0), 52, 64, 0, 768, 162, 128, true, true, true},
        {"azimuth left", "medium", target(20, 0, -30, 0), 52, 64, 0, 768, 62, 128, true, true, true},
        {"azimuth beyond the grating limit aliases", "medium", target(20, 0, 80, 0), 52, 64, 0, 768, 1, 128, true, true,
         true},
        {"elevation up is a lower bin", "medium", target(20, 0, 0, 5), 52, 64, 0, 768, 128, 117, true, true, true},
        {"elevation at the band edge", "medium", target(20, 0, 0, 20), 52, 64, 0, 768, 128, 83, true, true, true},
        {"elevation out of band", "medium", target(20, 0, 0, 21), 52, 64, 0, 768, 128, 81, true, true, false},
        {"elevation narrows the horizontal sine", "medium", target(20, 0, 30, 20), 52, 64, 0, 768, 190, 83, true, true,
         true},
    };
    for (const Case& c : cases) {
        // Angles are sines divided by 0.0076316882 around bin 128: azimuth 15 gives 33.9, so 128 +
        // 34 = 162. Azimuth 80 gives 129 and wraps from 257 to 1. Elevation counts downwards, so 5
        // degrees is 128 - 11 = 117. Elevation also scales the horizontal sine by its cosine,
        // which moves azimuth 30 at elevation 20 to bin 190.
        const ExpectedDetection e = expectedDetection(c.target, geometryFor(c.mode));
        SCOPED_TRACE(c.what);
        EXPECT_EQ(e.range_idx, c.range_idx);
        EXPECT_EQ(e.doppler_idx, c.doppler_idx);
        EXPECT_EQ(e.unwrapped_doppler_idx, c.unwrapped);
        EXPECT_EQ(e.velocity_idx, c.velocity_idx);
        EXPECT_EQ(e.azimuth_idx, c.azimuth_idx);
        EXPECT_EQ(e.elevation_idx, c.elevation_idx);
        // The flags are separate from the bins: a target outside the limits still gets indices, so
        // callers have to look at both.
        EXPECT_EQ(e.range_tested, c.range_tested);
        EXPECT_EQ(e.velocity_resolvable, c.velocity_resolvable);
        EXPECT_EQ(e.elevation_in_band, c.elevation_in_band);
    }
}

TEST(SceneModel, ReportedValuesComeFromTheBins)
{
    const RadarGeometry g = geometryFor("medium");
    const ExpectedDetection e = expectedDetection(target(20, 3.5, 15, 5), g);
    // Values come from whole bins and not from the target, so a target at 20 m is reported at
    // 20.14 m.
    EXPECT_FLOAT_EQ(e.range, 52 * 0.390625f - 0.175f);
    EXPECT_FLOAT_EQ(e.velocity, 87 * 0.0409f);   // velocity_idx 854 - 767
    EXPECT_NEAR(e.azimuth_deg, 15.0389, 1e-3);   // asin(34 x 0.0076316882)
    EXPECT_NEAR(e.elevation_deg, 4.3767, 1e-3);  // asin(10 x 0.0076316882)
    const double az = e.azimuth_deg * M_PI / 180, el = e.elevation_deg * M_PI / 180;
    EXPECT_NEAR(e.x, e.range * std::cos(az) * std::cos(el), 1e-4);
    EXPECT_NEAR(e.y, -e.range * std::sin(az) * std::cos(el), 1e-4);
    EXPECT_NEAR(e.z, e.range * std::sin(el), 1e-4);
    EXPECT_LT(e.y, 0);  // positive azimuth points to negative y

    const ExpectedDetection broadside = expectedDetection(target(20, 0, 0, 0), g);
    EXPECT_NEAR(broadside.elevation_deg, -0.4373, 1e-3);  // the elevation scale is centred on bin 127
    EXPECT_FLOAT_EQ(broadside.velocity, 0.0409f);         // zero Doppler is reported one bin up
}

TEST(SceneModel, DefaultSceneIsResolvableInEveryRangeMode)
{
    for (const char* mode : {"short", "medium", "long", "ultra-long"}) {
        SCOPED_TRACE(mode);
        const RadarGeometry g = geometryFor(mode);
        const std::vector<Target> scene = defaultScene(g);
        // Stops here if the scene is too small, since the loops below would pass on an empty one.
        ASSERT_GE(scene.size(), 3u);
        for (std::size_t i = 0; i < scene.size(); ++i) {
            const ExpectedDetection a = expectedDetection(scene[i], g);
            EXPECT_TRUE(a.range_tested && a.velocity_resolvable && a.elevation_in_band) << "target " << i;
            for (std::size_t j = 0; j < i; ++j) {
                const ExpectedDetection b = expectedDetection(scene[j], g);
                // Each pair is compared once. Ten range bins and different azimuth bins keep the
                // detections apart, so each can be matched to its target.
                EXPECT_GE(std::abs(a.range_idx - b.range_idx), 10) << i << " vs " << j;
                EXPECT_NE(a.azimuth_idx, b.azimuth_idx) << i << " vs " << j;
            }
        }
    }
}
