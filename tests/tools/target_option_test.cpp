/*
 * Checks the parsing of target and channel gain texts, with one test for complete input, one for
 * malformed targets and one for gains. Wrong input has to throw std::invalid_argument.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "target_option.h"

using namespace kelvaro::recording;

TEST(TargetOption, ParsesEveryKey) {
    const Target t = parseTarget("range=20,vel=-3.5,az=-15,el=2,amp=1000,phase=0.5");
    EXPECT_DOUBLE_EQ(t.range_m, 20);
    EXPECT_DOUBLE_EQ(t.velocity_mps, -3.5);
    EXPECT_DOUBLE_EQ(t.azimuth_deg, -15);
    EXPECT_DOUBLE_EQ(t.elevation_deg, 2);
    EXPECT_DOUBLE_EQ(t.amplitude, 1000);
    EXPECT_DOUBLE_EQ(t.phase_rad, 0.5);

    // A target needs only its range, and the amplitude is compared with a default-constructed
    // Target so that the default can change freely.
    const Target only_range = parseTarget("range=7.25");
    EXPECT_DOUBLE_EQ(only_range.range_m, 7.25);
    EXPECT_DOUBLE_EQ(only_range.velocity_mps, 0);
    EXPECT_DOUBLE_EQ(only_range.amplitude, Target{}.amplitude);
}

TEST(TargetOption, RefusesMalformedTargets) {
    for (const char* bad : {"", "vel=3", "range=", "range=20,vel", "range=20,speed=3", "range=20x", "range=nan",
                            "range=1e999"})
        EXPECT_THROW(parseTarget(bad), std::invalid_argument) << bad;
}

TEST(TargetOption, ChannelGains) {
    const auto [channel, gain] = parseChannelGain("17=0.5,-0.25");
    EXPECT_EQ(channel, 17);
    EXPECT_DOUBLE_EQ(gain.real(), 0.5);
    EXPECT_DOUBLE_EQ(gain.imag(), -0.25);
    // 192 is one past the last channel, and 3=1 lacks the imaginary part.
    for (const char* bad : {"192=1,0", "-1=1,0", "1.5=1,0", "3=1", "3", "=1,0", "3=a,0"})
        EXPECT_THROW(parseChannelGain(bad), std::invalid_argument) << bad;
}
