/*
 * Checks the sample cascade configuration file against the values that other parts of the program
 * rely on. Each test opens the real file, reads some sections through the parser and compares
 * single fields or relations between sections, such as whether the chirps fit into the frame
 * period. Changing the sample file means keeping these relations intact.
 */
#include "config/mmwave_config_file.h"
#include "config/mmwave_config_parser.h"

#include <gtest/gtest.h>

namespace {

class SampleCascadeConfigTest : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp skips the test body, so the readers do not run without an open
    // file.
    void SetUp() override { ASSERT_EQ(openConfigFile(SAMPLE_CASCADE_CONFIG), 0); }
    void TearDown() override { closeConfigFile(); }
};

TEST_F(SampleCascadeConfigTest, NamesAllFourChipsAndTheLinkSettings)
{
    GlobalSettings settings{};
    readGlobalSettings(settings);
    EXPECT_EQ(settings.CascadeDeviceMap, 15);
    EXPECT_EQ(settings.LinkAdvanceFrameTest, 0);
    EXPECT_EQ(settings.LinkAdvChirpTest, 0);
    EXPECT_EQ(settings.LinkContModeTest, 0);

    // Both start values would fail the checks below, so the keys must be present in the file.
    std::uint8_t crcType = 0xFF;
    std::uint32_t ackTimeout = 0;
    readCrcSettings(crcType, ackTimeout);
    EXPECT_LE(crcType, 2);
    EXPECT_GT(ackTimeout, 0u);
}

// The capture side expects 4096 x 1536 bytes per chip and frame: 256 complex
// samples on 4 receivers, 12 chirps x 128 loops.
TEST_F(SampleCascadeConfigTest, DescribesTheFrameSetTheCaptureSideExpects)
{
    ChannelConfig channels{};
    readChannelConfig(channels, 1);
    EXPECT_EQ(channels.rxChannelEn, 0xF);

    ProfileConfig profile{};
    readProfileConfig(&profile, 1);
    EXPECT_EQ(profile.numAdcSamples, 256);
    // The raw value counts steps of 53.6441803 Hz; about 1435384000 steps make 77 GHz.
    EXPECT_NEAR(profile.startFreqConst * 53.6441803 / 1e9, 77.0, 0.01);
    // The ramp must outlast the sampling. At a digOutSampleRate of 10000, for example, 256 samples
    // take 256 * 100000 / 10000 = 2560 units, which is 25.6 microseconds.
    EXPECT_GT(profile.rampEndTime,
              profile.adcStartTimeConst + profile.numAdcSamples * 100000u / profile.digOutSampleRate);

    FrameConfig frame{};
    readFrameConfig(frame);
    EXPECT_EQ(frame.chirpStartIdx, 0);
    EXPECT_EQ(frame.chirpEndIdx, 11);
    EXPECT_EQ(frame.numLoops, 128);
    EXPECT_EQ(frame.numAdcSamples, 512) << "the frame's own numAdcSamples, not the profile's";
    EXPECT_EQ(frame.triggerSelect, 1);
    const double chirpTimeUs = (profile.idleTimeConst + profile.rampEndTime) / 100.0;
    // Both sides are in microseconds: a period of 20000000 times 5e-3 gives 100000, or 100 ms.
    EXPECT_LT(chirpTimeUs * 12 * frame.numLoops, frame.framePeriodicity * 5e-3) << "the chirps fit the frame";

    AdcOutConfig adcOut{};
    readAdcOutConfig(adcOut);
    EXPECT_EQ((adcOut.fmt >> kAdcOutFormatShift) & 3u, 1u) << "complex output";

    DataPathConfig path{};
    readDataPathConfig(path);
    EXPECT_EQ(path.transferFmtPkt0, 1) << "ADC data only, so the image is exactly the samples";
}

TEST_F(SampleCascadeConfigTest, AdvancedFrameMatchesThePlainFrame)
{
    AdvFrameConfig adv{};
    readAdvFrameConfig(adv);
    EXPECT_EQ(adv.frameSeq.numOfSubFrames, 1);
    EXPECT_EQ(adv.frameData.subframeDataCfg[0].totalChirps, 12u * 128u);
    EXPECT_EQ(adv.frameSeq.subFrameCfg[0].subFramePeriodicity, 20000000u);
}

}  // namespace
