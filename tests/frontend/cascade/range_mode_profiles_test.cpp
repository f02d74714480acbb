// The range-mode profiles: loaded from their five configuration files and
// switched to on running chips.

#include "cascade/range_mode_profiles.h"
#include "cascade/cascade_control.h"
#include "frontend/steps/config_steps_fixture.h"

namespace {

// Index k stands for the same mode here, in kModeFiles and in the loaded profiles, so the order of
// both tables matters. The file prefix does not follow the directory's: "03_Q7V2_Long" holds a
// file that starts with "02_".
const char* const kModeDirectories[kRangeModes] = {"/Q7V2/02_Q7V2_Mid/", "/Q7V2/03_Q7V2_Long/", "/Q7.5/02_Q7.5_Mid/",
                                                   "/Q7.5/03_Q7.5_Long/", "/Q7.5/04_Q7.5_Ultra_Long/"};
const char* const kModeFiles[kRangeModes] = {
    "02_Q7V2_Mid_Range_Mode_mmwaveconfig.txt", "02_Q7V2_Long_Range_Mode_mmwaveconfig.txt",
    "02_Q7.5_Mid_Range_Mode_mmwaveconfig.txt", "02_Q7.5_Long_Range_Mode_mmwaveconfig.txt",
    "02_Q7.5_Ultra_Long_Range_Mode_mmwaveconfig.txt"};

class RangeModeTest : public ConfigStepsTest {
protected:
    // Mode k's profile: ramp end 5000 + k, receive gain 150 + k.
    void writeModeFiles()
    {
        // Ramp end and gain differ per mode, so a value read back tells which file it came from:
        // 5003 and 153 can only be mode 3.
        for (int k = 0; k < kRangeModes; ++k) {
            std::filesystem::create_directories(dir.path() / ("modes" + std::string(kModeDirectories[k])));
            dir.write("modes" + std::string(kModeDirectories[k]) + kModeFiles[k],
                      "profileId=0\nstartFreqConst=1435388860\nrampEndTime=" + std::to_string(5000 + k) +
                          "\nfreqSlopeConst=415\nnumAdcSamples=256\ndigOutSampleRate=8000\nrxGain=" +
                          std::to_string(150 + k) + "\n");
        }
    }
};

TEST_F(RangeModeTest, AModeFoundByItsDirectoryIsSwitchedToOnEveryChipAndReadBack)
{
    bringUp();
    ASSERT_EQ(cascadeBuildDeviceMaps(), 0);
    closeConfigFile();
    writeModeFiles();
    std::string out;
    ASSERT_EQ(run([this] { return cascadeLoadRangeModeProfiles(dir.file("modes")); }, out), 0) << out;
    // These figures are converted from the raw file values of mode 3: 1435388860 * 3.6 / 2^26
    // gives 77.000259 GHz, a slope of 415 gives 20.036101 MHz/us, and gain 153 (0x99) keeps its
    // low six bits, 25 dB.
    EXPECT_TRUE(contains(out,
                         "02_Q7.5_Long_Range_Mode_mmwaveconfig.txt contains parameters:\nProfileId[0]\n"
                         "Start Frequency[77.000259] GHz\nRamp Slope[20.036101] MHz/uS\nRX Gain[25] dB \n\n"))
        << out;

    // Only the mode's directory within the path decides: neither the leading "/opt/modes" nor the
    // file name "any.txt" belongs to a mode, and the answer 3 is the index in kModeDirectories.
    const int mode = cascadeRangeModeOfConfigFile("/opt/modes/Q7.5/03_Q7.5_Long/any.txt");
    EXPECT_EQ(mode, 3);
    EXPECT_EQ(run([] { return cascadeRangeModeOfConfigFile("/etc/mmwave.txt"); }, out), -1);
    EXPECT_EQ(out, "ERROR: There is no mode for this configuration file\n");

    EXPECT_EQ(run([mode] { return cascadeSwitchRangeModeProfile(mode); }, out), 0) << out;
    EXPECT_TRUE(contains(out, "Device map 15 : Dynamic Profile Configuration success\n\n"));
    EXPECT_TRUE(contains(out, "Dynamic profile cfg matched \n"));
    // The switch goes out once to map 15, which is 1 + 2 + 4 + 8; reading the chips back one at a
    // time shows a chip that missed it.
    for (DeviceMap chip : {1, 2, 4, 8}) {
        // A zeroed profile per chip keeps the values of the chip before from passing for this
        // one's.
        ProfileConfig profile{};
        ASSERT_EQ(rlGetProfileConfig(chip, 0, &profile), 0);
        EXPECT_EQ(profile.rampEndTime, 5003u) << "map " << int{chip};
        EXPECT_EQ(profile.rxGain, 153) << "map " << int{chip};
    }
    // The host's own copy of the waveform must follow the switch too, not just the chips.
    EXPECT_EQ(frontendState().waveform.singleProfile.rampEndTime, 5003u);
    EXPECT_DOUBLE_EQ(frontendState().waveform.report.adc_sample_time_us, 50.0);
}

TEST_F(RangeModeTest, AMissingModeFileIsNamed)
{
    std::string out;
    // No mode file exists under this directory, so the load ends with the file of mode 0, the
    // first in the tables.
    EXPECT_EQ(run([this] { return cascadeLoadRangeModeProfiles(dir.file("nowhere")); }, out), -1);
    EXPECT_TRUE(contains(out, "ERROR: Failed to Open configuration file " + dir.file("nowhere") +
                                  "/Q7V2/02_Q7V2_Mid/02_Q7V2_Mid_Range_Mode_mmwaveconfig.txt\n\n"))
        << out;
}

}  // namespace
