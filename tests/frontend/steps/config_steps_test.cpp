// The configuration steps on the simulated cascade: what they send, print and
// leave for the run sequence.

#include "config_steps_fixture.h"
#include "support/case_name.h"

#include "steps/data_path_steps.h"
#include "steps/profile_chirp_frame_steps.h"
#include "steps/report_profile_values.h"
#include "steps/rf_init_calibration_steps.h"
#include "steps/sensor_stop_step.h"

#include <mmwavelink/mmwl_errors.h>

namespace {

TEST_F(ConfigStepsTest, FourChipsAreConfiguredAndHoldTheProfileAndTheirPartOfTheChirpTable)
{
    // Asks for the first transmitter alone; with the third, bit value 4, the mask printed is 1 | 4
    // = 5. Map 1 is the master and map 14, 2 + 4 + 8, the three slaves.
    bringUp({{"channelTx", "1"}});
    const std::string& up = bringUpOutput;
    EXPECT_TRUE(contains(up, "Device map 1 : Meta Image download complete ret = 0")) << up;
    EXPECT_TRUE(contains(up, "Device map 14 : Firmware update successful"));
    // The third transmitter is always on.
    EXPECT_TRUE(contains(up, "Device map 1 : Calling rlSetChannelConfig With [15]Rx and [5]Tx Channel Enabled"));
    EXPECT_TRUE(contains(up, "Device map 14 : Calling rlSetAdcOutConfig With [2]ADC Bits and [1]ADC Format"));
    EXPECT_TRUE(contains(up, "Device map 14 : AdcOut Configuration success"));

    std::string out;
    EXPECT_EQ(run([] { return MMWL_basicStaticConfig(15); }, out), 0) << out;
    EXPECT_TRUE(contains(out, "Device map 15 : APLL Synth BW Configuration success")) << out;
    // The misc control belongs to the advanced chirp, whose test below expects this message.
    EXPECT_FALSE(contains(out, "Misc control"));
    EXPECT_EQ(run([] { return MMWL_rfInitCalib(15); }, out), 0) << out;
    EXPECT_EQ(run([] { return MMWL_dataPathAndFmcwConfig(15); }, out), 0) << out;
    EXPECT_TRUE(contains(out,
                         "Device map 15 : Calling rlSetProfileConfig with \nProfileId[0]\nStart "
                         "Frequency[77.000259] GHz\nRamp Slope[20.036102] MHz/uS"))
        << out;
    // 12 chirps, each set on its own, for each of 4 chips.
    EXPECT_EQ(occurrences(out, "Calling rlSetChirpConfig"), 48);
    EXPECT_TRUE(contains(out, "Device map 15 : CSI2/LVDS Lane Configuration success"));
    EXPECT_EQ(run([] { return MMWL_frameConfig(1) | MMWL_frameConfig(14); }, out), 0) << out;
    // Chirps 0 to 11 in 128 loops: 12 x 128 = 1536, the height checked below.
    EXPECT_TRUE(contains(out,
                         "Device map 14 : Calling rlSetFrameConfig with \nStart Idx[0]\nEnd "
                         "Idx[11]\nLoops[128]\nPeriodicity[100]ms"))
        << out;
    // 4 receivers x 256 complex samples, doubled for the complex data format.
    EXPECT_TRUE(contains(out, "Device map 14 : Calculated TDA Height is 1536 (numLoops=128)\n"));
    EXPECT_TRUE(contains(out, "Device map 14 : Calculated TDA Width is 4096\n"));

    // Read back from chip 3, the last of the map, so the configuration must have gone past the
    // master.
    ProfileConfig profile{};
    ASSERT_EQ(rlGetProfileConfig(8, 0, &profile), 0);
    EXPECT_EQ(profile.numAdcSamples, 256);
    EXPECT_EQ(profile.startFreqConst, 1435388860u);
    ChirpConfig chirps[12] = {};
    ASSERT_EQ(rlGetChirpConfig(8, 0, 11, chirps), 0);
    // Transmit masks of chip 3: its third, second and first transmitter take chirps 0, 1 and 2,
    // and it stays silent in the other nine; chirp 5, for one, is used by chip 1 in the next test.
    const std::uint16_t chip3[12] = {4, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(chirps[k].txEnable, chip3[k]) << "chirp " << k;
    }
    const FrontendState::Waveform& waveform = frontendState().waveform;
    EXPECT_EQ(waveform.frameCount, 0u);
    EXPECT_EQ(waveform.framePeriodMs, 100u);
    EXPECT_EQ(waveform.tdaWidth[3], 4096);
    const ReportParameters& r = waveform.report;
    EXPECT_EQ(r.num_samples, 256u);
    EXPECT_EQ(r.adc_sample_rate_sps, 8000000u);
    EXPECT_EQ(r.num_chirps, 128u);
    // A period of 100 ms gives 1000 / 100 = 10 frames a second.
    EXPECT_DOUBLE_EQ(r.frame_rate_hz, 10.0);
    EXPECT_DOUBLE_EQ(r.adc_sample_time_us, 34.0);
    EXPECT_DOUBLE_EQ(r.chirp_repetition_time_us, 45.0);
    // The report takes the slope unit as 0.048279, giving 20.035785, a little below the 20.036102
    // that the profile step prints.
    EXPECT_DOUBLE_EQ(r.sweep_rate_mhz_per_us, 415 * 0.048279);
}

TEST_F(ConfigStepsTest, TheChirpTableGoesOnlyToTheChipsOfTheMap)
{
    // The setting goes into the configuration file, while the second argument picks the chips that
    // bringUp powers up.
    bringUp({{"CascadeDeviceMap", "3"}}, 0x03);
    std::string out;
    EXPECT_EQ(run([] { return MMWL_chirpTableConfig(3); }, out), 0) << out;
    // Device IDs count from 0 while maps are bits, so ID 1 is the chip of map 2 that is read back
    // below.
    EXPECT_EQ(occurrences(out, "Device ID 1 : Calling rlSetChirpConfig"), 12);
    EXPECT_FALSE(contains(out, "Device ID 2"));
    ChirpConfig chirp{};
    ASSERT_EQ(rlGetChirpConfig(2, 5, 5, &chirp), 0);
    EXPECT_EQ(chirp.txEnable, 4);
}

TEST_F(ConfigStepsTest, AdvancedChirpTakesOneChirpEntryOverAllLoopsAndTheMiscControl)
{
    bringUp({{"CascadeDeviceMap", "1"}, {"LinkAdvChirpTest", "1"}, {"periodicity", "1000000000"}}, 0x01);
    std::string out;
    EXPECT_EQ(run([] { return MMWL_basicStaticConfig(1); }, out), 0) << out;
    EXPECT_TRUE(contains(out, "Device map 1 : Misc control configuration success")) << out;
    EXPECT_EQ(run([] { return MMWL_frameConfig(1); }, out), 0) << out;
    // All 12 x 128 chirps are moved into the loops: one entry, 0 to 0, repeated 1536 times, so the
    // height stays 1536. The periodicity of 1000000000 units of 5 ns is 5 s.
    EXPECT_TRUE(contains(out, "Start Idx[0]\nEnd Idx[0]\nLoops[1536]\nPeriodicity[5000]ms")) << out;
    EXPECT_TRUE(contains(out, "Calculated TDA Height is 1536 (numLoops=1536)"));
    // 5 s in 5 ns units overflows 32 bits once multiplied by 5.
    EXPECT_EQ(frontendState().waveform.framePeriodMs, 5000u);
    EXPECT_DOUBLE_EQ(frontendState().waveform.report.frame_rate_hz, 0.2);
}

// The advanced chirp sends four profiles; the report describes the first of them.
TEST_F(ConfigStepsTest, WithAdvancedChirpTheReportCarriesProfileZerosStartFrequency)
{
    // The sample's profile 0 at 77 GHz, then profiles 1 to 3 at 76, 81 and 79 GHz.
    std::string config = sampleConfigWith({{"CascadeDeviceMap", "1"}, {"LinkAdvChirpTest", "1"}});
    const std::uint32_t later[] = {1416758633u, 1509949440u, 1472666738u};
    // The profiles are added as further lines because sampleConfigWith looks for a key's first
    // line and would replace the sample's own profile 0.
    for (int k = 1; k <= 3; ++k) {
        config +=
            "profileId=" + std::to_string(k) + "\nstartFreqConst=" + std::to_string(later[k - 1]) + "\nrxGain=158\n";
    }
    bringUpFrom(config, 0x01);
    std::string out;
    ASSERT_EQ(run([] { return MMWL_profileConfig(1); }, out), 0) << out;
    ProfileConfig last{};
    // Profile 3 must have reached the chip; with profile 0 alone the check of the report would
    // pass without proving anything.
    ASSERT_EQ(rlGetProfileConfig(1, 3, &last), 0);
    ASSERT_EQ(last.startFreqConst, later[2]) << "the chip did not get the file's four profiles";

    // The last profile sent, at 79 GHz, must not have overwritten the value of profile 0.
    EXPECT_NEAR(frontendState().waveform.report.start_frequency_ghz, 77.000258806, 1e-9);
}

TEST_F(ConfigStepsTest, TheAdvancedFrameIsReadBackAndLeavesTheReportsFrameValues)
{
    bringUp({{"CascadeDeviceMap", "1"}, {"LinkAdvanceFrameTest", "1"}, {"numFrames", "7"}}, 0x01);
    std::string out;
    // The capture width comes from the profile sent before the frame.
    ASSERT_EQ(run([] { return MMWL_profileConfig(1); }, out), 0) << out;
    FrontendState::Waveform& waveform = frontendState().waveform;
    // A marker value: that it is still 0 after the step shows that the advanced frame leaves the
    // report's chirp count alone.
    waveform.report.num_chirps = 0;
    EXPECT_EQ(run([] { return MMWL_advFrameConfig(1); }, out), 0) << out;
    EXPECT_TRUE(contains(out,
                         "Device map 1 : Calling rlSetAdvFrameConfig with \nnumOfSubFrames[1]\nforceProfile[0]\n"
                         "numFrames[7]\ntriggerSelect[1]ms"))
        << out;
    EXPECT_TRUE(contains(out, "Device map 1 : Calculated TDA Height is 1536\n\n"));
    // Half of the 4096 that the plain frame reports for the same sample profile.
    EXPECT_TRUE(contains(out, "Device map 1 : Calculated TDA Width is 2048\n\n"));
    EXPECT_FALSE(contains(out, "MMWL_readAdvFrameConfig failed"));
    EXPECT_EQ(waveform.frameCount, 7u);
    EXPECT_EQ(waveform.framePeriodMs, 100u);
    EXPECT_EQ(waveform.report.num_chirps, 0u);
}

TEST_F(ConfigStepsTest, ContinuousModeReplacesTheDataPathAndAnyOtherValueConfiguresNeither)
{
    bringUp({{"CascadeDeviceMap", "1"}, {"LinkContModeTest", "1"}}, 0x01);
    const std::string separator(70, '=');
    std::string out;
    EXPECT_EQ(run([] { return MMWL_dataPathAndFmcwConfig(1); }, out), 0) << out;
    // rfind with position 0 finds the text only at the very start, so nothing may be printed
    // before it.
    EXPECT_EQ(out.rfind(separator + "\nDevice map 1 : Calling setContMode with\n digOutSampleRate[9000]\n"
                                    "startFreqConst[1435388860]\ntxOutPowerBackoffCode[0]\nRXGain[30]\n\n",
                        0),
              0u)
        << out;
    EXPECT_TRUE(contains(out, "Device map 1 : Continuous mode Config successful"));

    // Changed in memory, since the step reads the setting from the frontend state: 2 is neither 0
    // nor 1, and nothing but the separator is printed.
    frontendState().cascade.settings.LinkContModeTest = 2;
    EXPECT_EQ(run([] { return MMWL_dataPathAndFmcwConfig(1); }, out), 0);
    EXPECT_EQ(out, separator + "\n");
}

class SilentSlave : public ConfigStepsTest {
protected:
    SilentSlave() : ConfigStepsTest("2:no-boot") {}
};

TEST_F(SilentSlave, ASlaveThatNeverBootsTimesOutAndIsRemoved)
{
    // Chip 2 is left out here because bringUp asserts that each chip it powers comes up; the test
    // then powers it alone as map 4.
    bringUp({}, 0x03);
    std::string out;
    EXPECT_EQ(run([] { return MMWL_devicePowerUp(4); }, out), -1);
    EXPECT_TRUE(contains(out, "== Device map 4 : Device reset successful")) << out;
    const std::size_t timeout = out.find("TIMEOUT (count 5001) waiting for Power ON Complete\n");
    EXPECT_NE(timeout, std::string::npos) << out;
    EXPECT_GT(out.find("Device map 4 : mmWave Device Power on failed with error -8 \n\n"), timeout);
    // Index 2 is the chip of map 4, as 1 << 2 = 4.
    EXPECT_TRUE(contains(out, "rlDeviceDisable Callback is called by mmWaveLink for Device Index [2]"));
    EXPECT_EQ(readStatus(StatusByte::MssPowerUp), 0);
}

TEST_F(ConfigStepsTest, AStopOfFramesThatRunEndsThemAndASecondStopFindsThemStopped)
{
    bringUp({{"CascadeDeviceMap", "3"}}, 0x03);
    std::string out;
    ASSERT_EQ(run(
                  [] {
                      return MMWL_basicStaticConfig(3) | MMWL_rfInitCalib(3) | MMWL_dataPathAndFmcwConfig(3) |
                             MMWL_frameConfig(1) | MMWL_frameConfig(2);
                  },
                  out),
              0)
        << out;
    FrameStartStop start{1, 0};
    ASSERT_EQ(rlFrameStartStop(2, &start) | rlFrameStartStop(1, &start), 0);
    // The start is confirmed by a status bit per chip; without the wait for both, 1 + 2 = 3, the
    // stop could come before the frames run.
    ASSERT_TRUE(waitForStatusBits(StatusByte::FrameStarted, 3, 2000));

    EXPECT_EQ(run([] { return MMWL_sensorStop(3); }, out), 0) << out;
    EXPECT_TRUE(contains(out, "Device map 3 : Sensor Stop successful\n\n")) << out;
    EXPECT_EQ(readStatus(StatusByte::FrameStarted), 0);
    // A stop of stopped frames returns a status code of its own and is not printed as a failure.
    EXPECT_EQ(run([] { return MMWL_sensorStop(1); }, out), kMmwlStatusFrameAlreadyStopped);
    EXPECT_TRUE(contains(out, "Device map 1 : Frame is already stopped when sensorStop CMD was issued\n\n")) << out;
    EXPECT_FALSE(contains(out, "Sensor Stop failed"));
}

struct StartFrequencyCase {
    const char* what;
    std::uint32_t startFreqConst;
    double gigahertz;
};

// The conversion needs no chips, so this is not built on the cascade fixture.
class ReportStartFrequency : public testing::TestWithParam<StartFrequencyCase> {};

// The profile's start frequency in units of 53.6441803 Hz, in GHz with its fraction.
TEST_P(ReportStartFrequency, IsTheProfilesConstantInGigahertz)
{
    ProfileConfig profile{};
    profile.startFreqConst = GetParam().startFreqConst;
    setReportProfileValues(profile);
    // The tolerance is 1 Hz, well below the unit of 53.6 Hz, so a constant off by one fails.
    EXPECT_NEAR(frontendState().waveform.report.start_frequency_ghz, GetParam().gigahertz, 1e-9);
}

// The largest constant needs all 32 bits unsigned: taken as a signed number it would be -1. The
// case of one unit shows that small fractions are kept.
INSTANTIATE_TEST_SUITE_P(Constants, ReportStartFrequency,
                         testing::Values(StartFrequencyCase{"the sample configuration", 1435388860u, 77.000258806},
                                         StartFrequencyCase{"the band's lower end", 1416758633u, 76.000855550},
                                         StartFrequencyCase{"the band's upper end", 1509949440u, 81.000000003},
                                         StartFrequencyCase{"one unit", 1u, 5.36441803e-8},
                                         StartFrequencyCase{"the largest constant", 4294967295u, 230.399999956}),
                         caseName<StartFrequencyCase>);

}  // namespace
