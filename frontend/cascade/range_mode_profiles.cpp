/*
 * Loads one chirp profile per range mode into the front end's state, finds the mode a
 * configuration path belongs to, and switches the chips to a loaded profile. The row number in
 * kRangeModeFiles is the mode number in all three functions. Profiles must be loaded before a
 * switch, which sends whatever the mode's slot holds. A switch sets the profile, waits, reads it
 * back, and records it as current only when the comparison succeeds.
 */
#include "cascade/range_mode_profiles.h"

#include "chip_client/frontend_state.h"
#include "chip_client/mmwl_function_table.h"
#include "config/mmwave_config_file.h"
#include "config/mmwave_config_parser.h"
#include "steps/profile_chirp_frame_steps.h"
#include "steps/report_profile_values.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

// The directory is both a piece of the path to open and the text searched for in a given path. Its
// leading slash means the base directory needs none at its end.
struct RangeModeFile {
    const char* directory;
    const char* file;
};

// Order matters: the Q7.5 Mid row is mode 2, and moving a row renumbers its mode for callers and
// for the stored profiles.
constexpr RangeModeFile kRangeModeFiles[kRangeModes] = {
    {"/Q7V2/02_Q7V2_Mid/", "02_Q7V2_Mid_Range_Mode_mmwaveconfig.txt"},
    {"/Q7V2/03_Q7V2_Long/", "02_Q7V2_Long_Range_Mode_mmwaveconfig.txt"},
    {"/Q7.5/02_Q7.5_Mid/", "02_Q7.5_Mid_Range_Mode_mmwaveconfig.txt"},
    {"/Q7.5/03_Q7.5_Long/", "02_Q7.5_Long_Range_Mode_mmwaveconfig.txt"},
    {"/Q7.5/04_Q7.5_Ultra_Long/", "02_Q7.5_Ultra_Long_Range_Mode_mmwaveconfig.txt"},
};

// Takes the offset of 128 off the stored gain for the messages, so 158 is printed as 30 dB.
int rxGainDb(const ProfileConfig& profile)
{
    return profile.rxGain - 128;
}

}  // namespace

std::int32_t cascadeLoadRangeModeProfiles(const std::string& baseDirectory)
{
    // Every reader works on the one open file: the chips' own must not be open now.
    if (isConfigFileOpen()) {
        std::printf("ERROR: Range mode profiles cannot be loaded while a configuration file is open\n");
        return -1;
    }
    for (int mode = 0; mode < kRangeModes; ++mode) {
        const std::string path = baseDirectory + kRangeModeFiles[mode].directory + kRangeModeFiles[mode].file;
        // A failure here ends the load, but the modes before this one keep their new profiles.
        if (openConfigFile(path) != 0) {
            std::printf("ERROR: Failed to Open configuration file %s\n\n", path.c_str());
            return -1;
        }
        ProfileConfig& profile = frontendState().cascade.rangeModeProfiles[mode];
        // Cleared first so that nothing from an earlier load survives in a field the reader does
        // not write.
        profile = ProfileConfig{};
        readProfileConfig(&profile, 1);
        std::printf(
            "Configuration %s contains parameters:\nProfileId[%d]\nStart Frequency[%f] GHz\nRamp Slope[%f] "
            "MHz/uS\nRX Gain[%d] dB \n\n",
            path.c_str(), profile.profileId, profileStartFrequencyGhz(profile.startFreqConst),
            profileRampSlopeMhzPerUs(profile.freqSlopeConst), rxGainDb(profile));
        // Closed on each pass, so the next mode can open its own file and a later load passes the
        // check at the top.
        closeConfigFile();
    }
    return 0;
}

std::int32_t cascadeRangeModeOfConfigFile(const std::string& path)
{
    for (int mode = 0; mode < kRangeModes; ++mode) {
        // The directory may stand anywhere in the path, and the file name is not looked at:
        // /data/Q7.5/03_Q7.5_Long/x.txt gives 3.
        if (path.find(kRangeModeFiles[mode].directory) != std::string::npos) {
            return mode;
        }
    }
    std::printf("ERROR: There is no mode for this configuration file\n");
    return -1;
}

std::int32_t cascadeSwitchRangeModeProfile(int rangeMode)
{
    // Must come before the mode is used as an index into rangeModeProfiles.
    if (rangeMode < 0 || rangeMode >= kRangeModes) {
        std::printf("ERROR: There is no range mode %d\n", rangeMode);
        return -1;
    }
    FrontendState& state = frontendState();
    const DeviceMap all = state.cascade.maps.all;
    ProfileConfig profile = state.cascade.rangeModeProfiles[rangeMode];
    std::printf(
        "Device map %u : Reconfiguring ProfileId[%d] to: \nStart Frequency[%f] GHz\nRamp Slope[%f] MHz/uS\nRX "
        "Gain[%d] dB \n\n",
        all, profile.profileId, profileStartFrequencyGhz(profile.startFreqConst),
        profileRampSlopeMhzPerUs(profile.freqSlopeConst), rxGainDb(profile));
    const std::int32_t set = fanOutCounted(MmwlCall::SetProfileConfig, all, 1, &profile);
    if (set != 0) {
        std::printf("Device map %u : Dynamic Profile Configuration failed with error code %d \n\n", all, set);
        return -1;
    }
    std::printf("Device map %u : Dynamic Profile Configuration success\n\n", all);
    // Leaves two frame periods between the set and the read-back: 100 ms for frames of 50 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(2 * std::uint64_t{state.waveform.framePeriodMs}));

    ProfileConfig back{};
    const std::int32_t got = fanOutCounted(MmwlCall::GetProfileConfig, all, profile.profileId, &back);
    if (got != 0) {
        std::printf("Device map %u : Dynamic Get Profile Configuration failed with error code %d \n\n", all, got);
        return -1;
    }
    std::printf("Device map %u : Dynamic Get Profile Configuration success\n\n", all);
    // The decision rests on these five fields alone; the others are not compared.
    const bool matched = back.rampEndTime == profile.rampEndTime && back.txStartTime == profile.txStartTime &&
                         back.hpfCornerFreq1 == profile.hpfCornerFreq1 &&
                         back.hpfCornerFreq2 == profile.hpfCornerFreq2 && back.rxGain == profile.rxGain;
    if (!matched) {
        std::printf("Dynamic Profile Config mismatched !!! \n");
        return -1;
    }
    std::printf("Dynamic profile cfg matched \n");
    // Reached only after a match, so an earlier return leaves the recorded waveform and the report
    // values as they were.
    state.waveform.singleProfile = profile;
    setReportProfileValues(profile);
    return 0;
}
