/*
 * Pins the numbering that ties a raw sample to its place in the frame, its channel and its antenna
 * element. The tests use literal values rather than recomputing them with the functions under
 * test, so a change to the layout has to be made here on purpose.
 */
#include <gtest/gtest.h>

#include <set>

#include "recording_generator/radar_layout.h"

using namespace kelvaro::recording;

TEST(RadarLayout, SampleIndexFollowsTheCaptureBlockOrder)
{
    struct Case {
        int slot, loop, chirp, sample, receiver;
        std::size_t index;
    };
    // index = 4 (sample + 3072 loop + 393216 slot) + 1024 chirp + receiver
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0},
        {0, 0, 0, 0, 3, 3},
        {0, 0, 0, 1, 0, 4},
        {0, 0, 1, 0, 1, 1025},  // channel 17 of loop 0, sample 0
        {0, 1, 0, 0, 0, 12288},
        {1, 0, 0, 0, 0, 1572864},       // second block: /dev/awr1
        {3, 127, 11, 255, 3, 6291455},  // last sample of the frame
        {2, 64, 9, 100, 2, 4 * (100 + 3072 * 64 + 393216 * 2) + 1024 * 9 + 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rawSampleIndex(c.slot, c.loop, c.chirp, c.sample, c.receiver), c.index)
            << c.slot << " " << c.loop << " " << c.chirp << " " << c.sample << " " << c.receiver;
    // 4 slots x 128 loops x 12 chirps x 256 samples x 4 receivers give 6291456 samples of 4 bytes.
    EXPECT_EQ(kFrameBytes, 25165824u);
}

TEST(RadarLayout, ChannelNumberingAndSamplePacking)
{
    EXPECT_EQ(channelIndex(1, 0, 1), 17);
    EXPECT_EQ(channelIndex(11, 3, 3), 191);
    EXPECT_EQ(channelIndex(0, 2, 0), 8);
    EXPECT_EQ(packSample(-1, -32768), 0x8000FFFFu);
    EXPECT_EQ(sampleI(0x8000FFFFu), -1);
    EXPECT_EQ(sampleQ(0x8000FFFFu), -32768);
    EXPECT_EQ(packSample(32767, 1), 0x00017FFFu);
}

TEST(RadarLayout, VirtualElementPositions)
{
    struct Case {
        int channel, horizontal, vertical;
    };
    // Chirps 0 to 7 move the row by 7 positions each: channel 53 is chirp 3, offset 5, so 21 + 5 =
    // 26. The last five cases all lie at horizontal 26 and form one vertical column.
    const Case cases[] = {
        {0, 0, 0},    {7, 7, 0},     {8, 56, 0},   {15, 63, 0},  {16, 7, 0},   {24, 63, 0},  {119, 56, 0},
        {112, 49, 0}, {127, 112, 0}, {128, 22, 1}, {135, 29, 1}, {136, 78, 1}, {144, 23, 4}, {160, 24, 7},
        {176, 25, 9}, {191, 88, 9},  {53, 26, 0},  {132, 26, 1}, {147, 26, 4}, {162, 26, 7}, {177, 26, 9},
    };
    for (const Case& c : cases) {
        const ElementPosition p = virtualElementPosition(c.channel);
        EXPECT_EQ(p.horizontal, c.horizontal) << "channel " << c.channel;
        EXPECT_EQ(p.vertical, c.vertical) << "channel " << c.channel;
    }
}

TEST(RadarLayout, AzimuthRowCoversEveryPositionOnce)
{
    std::multiset<int> positions;
    for (int c = 0; c < kChannels; ++c)
        if (virtualElementPosition(c).vertical == 0)
            positions.insert(virtualElementPosition(c).horizontal);
    EXPECT_EQ(positions.size(), 128u);
    std::set<int> distinct(positions.begin(), positions.end());
    // 113 distinct integers from 0 to 112 leave no gap. The other 15 of the 128 channels share a
    // position with an earlier one.
    EXPECT_EQ(distinct.size(), 113u);
    EXPECT_EQ(*distinct.begin(), 0);
    EXPECT_EQ(*distinct.rbegin(), 112);
}
