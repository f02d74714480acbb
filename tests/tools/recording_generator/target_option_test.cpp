/*
 * Checks how command line texts become targets, movers, channel gains and velocities. Keys that
 * are left out keep their defaults, while malformed text has to raise std::invalid_argument rather
 * than yield a partly filled value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "recording_generator/target_option.h"

using namespace kelvaro::recording;

TEST(TargetOption, ParsesEveryKey)
{
    const Target t = parseTarget("range=20,vel=-3.5,az=-15,el=2,amp=1000,phase=0.5");
    EXPECT_DOUBLE_EQ(t.range_m, 20);
    EXPECT_DOUBLE_EQ(t.velocity_mps, -3.5);
    EXPECT_DOUBLE_EQ(t.azimuth_deg, -15);
    EXPECT_DOUBLE_EQ(t.elevation_deg, 2);
    EXPECT_DOUBLE_EQ(t.amplitude, 1000);
    EXPECT_DOUBLE_EQ(t.phase_rad, 0.5);

    const Target only_range = parseTarget("range=7.25");
    EXPECT_DOUBLE_EQ(only_range.range_m, 7.25);
    EXPECT_DOUBLE_EQ(only_range.velocity_mps, 0);
    EXPECT_DOUBLE_EQ(only_range.amplitude, Target{}.amplitude);
}

TEST(TargetOption, RefusesMalformedTargets)
{
    // Range is required, so an empty text fails too. Numbers have to be finite and use up the
    // whole field: 1e999 overflows a double and 20x leaves a rest.
    for (const char* bad :
         {"", "vel=3", "range=", "range=20,vel", "range=20,speed=3", "range=20x", "range=nan", "range=1e999"})
        EXPECT_THROW(parseTarget(bad), std::invalid_argument) << bad;
}

TEST(TargetOption, ChannelGains)
{
    const auto [channel, gain] = parseChannelGain("17=0.5,-0.25");
    EXPECT_EQ(channel, 17);
    EXPECT_DOUBLE_EQ(gain.real(), 0.5);
    EXPECT_DOUBLE_EQ(gain.imag(), -0.25);
    // Channels are whole numbers from 0 to 191, and both parts of the gain are required.
    for (const char* bad : {"192=1,0", "-1=1,0", "1.5=1,0", "3=1", "3", "=1,0", "3=a,0"})
        EXPECT_THROW(parseChannelGain(bad), std::invalid_argument) << bad;
}

TEST(TargetOption, MoversAndTheSensorVelocity)
{
    const GroundScatterer m = parseMover("range=20,az=30,vx=-3,vy=1.5,amp=70");
    // Range and azimuth become ground coordinates: x = 20 cos 30 = 17.32 and y = -20 sin 30 = -10.
    EXPECT_NEAR(m.x_m, 20 * std::cos(30 * M_PI / 180), 1e-9);
    EXPECT_NEAR(m.y_m, -10.0, 1e-9);  // positive azimuth lies towards negative y
    EXPECT_DOUBLE_EQ(m.vx_mps, -3);
    EXPECT_DOUBLE_EQ(m.vy_mps, 1.5);
    EXPECT_DOUBLE_EQ(m.amplitude, 70);
    EXPECT_DOUBLE_EQ(parseMover("az=5,range=9").amplitude, Target{}.amplitude);
    for (const char* bad : {"", "range=20", "az=3", "range=20,az=3,vz=1", "range=20,az=x"})
        EXPECT_THROW(parseMover(bad), std::invalid_argument) << bad;

    EXPECT_EQ(parseVelocity("8,-1.5"), std::make_pair(8.0, -1.5));
    for (const char* bad : {"", "8", "8,", ",1", "8;1"})
        EXPECT_THROW(parseVelocity(bad), std::invalid_argument) << bad;
}
