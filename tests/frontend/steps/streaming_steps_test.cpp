// Start and stop of the frames and the dynamic profile and chirp updates on the
// simulated cascade: what the chips hold afterwards and what the operator reads.

#include "config_steps_fixture.h"

#include "chip_client/chip_status.h"
#include "steps/data_path_steps.h"
#include "steps/dynamic_update_steps.h"
#include "steps/profile_chirp_frame_steps.h"
#include "steps/rf_init_calibration_steps.h"
#include "steps/sensor_start_step.h"
#include "steps/sensor_stop_step.h"

#include <mmwavelink/mmwl_errors.h>

namespace {

// Frames of 20 ms, so that the updates' waits of a few frame periods stay short.
const Settings kShortFrames = {{"periodicity", "4000000"}};

class StreamingStepsTest : public ConfigStepsTest {
protected:
    using ConfigStepsTest::ConfigStepsTest;

    // The cascade configured and streaming, as the run sequence leaves it before the updates.
    void startStreaming(Settings settings, DeviceMap all = 0x0F)
    {
        // These come after the caller's settings, and sampleConfigWith applies them in order, so a
        // later value for the same key wins.
        settings.insert(settings.end(), kShortFrames.begin(), kShortFrames.end());
        settings.push_back({"CascadeDeviceMap", std::to_string(all)});
        bringUp(settings, all);
        // Without slaves the second MMWL_frameConfig call is left out, as its map would be 0.
        const DeviceMap slaves = all & 0x0E;
        std::string out;
        ASSERT_EQ(run(
                      [&] {
                          return MMWL_basicStaticConfig(all) | MMWL_rfInitCalib(all) | MMWL_dataPathAndFmcwConfig(all) |
                                 MMWL_frameConfig(1) | (slaves != 0 ? MMWL_frameConfig(slaves) : 0);
                      },
                      out),
                  0)
            << out;
        // The slaves start first, from the highest, and the master last; chips outside the map are
        // skipped.
        for (DeviceMap map : {8, 4, 2, 1}) {
            if ((all & map) != 0) {
                ASSERT_EQ(run([map] { return MMWL_sensorStart(map); }, out), 0) << out;
                EXPECT_FALSE(contains(out, "failed")) << out;
            }
        }
        // The status has one bit per chip, so with all of them streaming it equals the map.
        EXPECT_EQ(readStatus(StatusByte::FrameStarted), all);
    }
};

TEST_F(StreamingStepsTest, BothUpdatesAreTakenByEveryChipAndARestartSendsTheSameChirps)
{
    startStreaming({{"LinkDynProfileTest", "1"}, {"LinkDynChirpTest", "1"}});
    std::string out;
    // The second round runs on chips that already hold the updated values and expects the same
    // ones, so the updates must not add to what an earlier round left.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE("start of streaming " + std::to_string(start + 1));
        ASSERT_EQ(run([] { return MMWL_dynamicConfigUpdate(15); }, out), 0) << out;
        const std::string expected[] = {
            "Device map 15 : Dynamic Profile Configuration success\n\n",
            "Device map 15 : Dynamic Get Profile Configuration success\n\n",
            "Dynamic profile cfg matched \n",
            "Device map 15 : Calling DynChirpCfg with chirpSegSel[0]\nchirpNR1[0]\n\n",
            "Device map 15 : Dynamic Chirp config successful\n\n" + std::string(70, '=') + "\n",
            "Device map 15 : Dynamic Chirp Enable successful\n\n" + std::string(70, '=') + "\n",
            "Get chirp configurations are matching with parameters configured via dynChirpConfig \n",
            "GetChirp Configuration success for deviceMap 15 \n\n",
        };
        // Each search begins behind the previous hit, which checks the order while leaving room
        // for other output in between.
        std::size_t at = 0;
        for (const std::string& line : expected) {
            const std::size_t found = out.find(line, at);
            ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\nin:\n" << out;
            at = found + line.size();
        }

        // The master and the last slave stand for all four.
        for (DeviceMap chip : {1, 8}) {
            ProfileConfig profile{};
            ASSERT_EQ(rlGetProfileConfig(chip, 0, &profile), 0);
            EXPECT_EQ(profile.pfCalLutUpdate, 1);
            EXPECT_EQ(profile.rampEndTime, 7000u);
            EXPECT_EQ(profile.txStartTime, 2);
            EXPECT_EQ(profile.hpfCornerFreq1, 1);
            EXPECT_EQ(profile.hpfCornerFreq2, 1);
            EXPECT_EQ(profile.rxGain, 158);
            // The rest of the profile is the file's.
            EXPECT_EQ(profile.numAdcSamples, 256);

            ChirpConfig chirps[96] = {};
            ASSERT_EQ(rlGetChirpConfig(chip, 0, 95, chirps), 0);
            // Entries 0 to 47 carry their index as slope and 48 to 95 their index less 48 as start
            // frequency: entry 50 has startFreqVar 2. The transmit masks of the file's chirp
            // table, such as 4, 2 and 1 on chip 3, are overwritten with 0.
            for (int k = 0; k < 48; ++k) {
                EXPECT_EQ(chirps[k].freqSlopeVar, k) << "chirp " << k;
                EXPECT_EQ(chirps[k].profileId, 0) << "chirp " << k;
                EXPECT_EQ(chirps[k].txEnable, 0) << "chirp " << k;
                EXPECT_EQ(chirps[48 + k].startFreqVar, static_cast<std::uint32_t>(k)) << "chirp " << 48 + k;
            }
        }
    }
    // The updates leave the frames running.
    EXPECT_EQ(readStatus(StatusByte::FrameStarted), 0x0F);
}

TEST_F(StreamingStepsTest, WithNeitherSettingNothingIsSentOrPrinted)
{
    startStreaming({}, 0x01);
    std::string out;
    EXPECT_EQ(run([] { return MMWL_dynamicConfigUpdate(1); }, out), 0);
    EXPECT_FALSE(contains(out, "Calling")) << out;
    EXPECT_FALSE(contains(out, "Dynamic")) << out;
    ProfileConfig profile{};
    ASSERT_EQ(rlGetProfileConfig(1, 0, &profile), 0);
    // 7000 is the ramp end that the dynamic update writes, so the profile is still the file's.
    EXPECT_NE(profile.rampEndTime, 7000u);
}

TEST_F(StreamingStepsTest, AChipThatIsNotUpFailsTheUpdateWithItsCode)
{
    startStreaming({{"LinkDynProfileTest", "1"}}, 0x01);
    std::string out;
    // Chip 1 was never powered up. The step returns -1 and puts the code, -3, into the message;
    // after a failure it neither reads the profile back nor, in the second half, enables the
    // chirps.
    EXPECT_EQ(run([] { return MMWL_dynamicConfigUpdate(2); }, out), -1);
    EXPECT_TRUE(contains(out, "Device map 2 : Dynamic Profile Configuration failed with error code -3 \n\n")) << out;
    EXPECT_FALSE(contains(out, "Get Profile"));

    GlobalSettings& settings = frontendState().cascade.settings;
    settings.LinkDynProfileTest = 0;
    settings.LinkDynChirpTest = 1;
    EXPECT_EQ(run([] { return MMWL_dynamicConfigUpdate(2); }, out), -1);
    EXPECT_TRUE(contains(out, "Device map 2 : Dynamic Chirp config failed with error code -3 \n\n")) << out;
    EXPECT_FALSE(contains(out, "Enable"));
}

TEST(DynChirpReadBack, EachRowSelectorComparesOnlyItsFieldsAndStopsAtTheFirstDifference)
{
    struct Case {
        const char* name;
        std::uint8_t rowSelect;
        // For selector 0x10 the word holds profile, slope and transmitters from the low byte up.
        // For 0x20 its low 23 bits are the start frequency: 0xFF812345 gives 0x012345. For 0x30
        // the low half is the idle time and the high half the ADC start: 0x00280ABC gives 0xABC
        // and 0x28.
        std::uint32_t word;  // every word, or NR1 of every row for selector 0
        // In the matching cases, fields outside the selector's group may hold stray values, such
        // as 77, 88 and 99 in the first case, and must not count.
        ChirpConfig chirp;   // every entry read back
        std::int32_t expected;
    };
    // Profile 3, slope 9, transmitters 5: word 0x00050903.
    const Case cases[] = {
        {"shape matches", 0x10, 0x00050903u, {0, 0, 3, 0, 77, 9, 88, 99, 5}, 0},
        {"shape: slope differs", 0x10, 0x00050903u, {0, 0, 3, 0, 0, 8, 0, 0, 5}, -1},
        {"shape: transmitters differ", 0x10, 0x00050903u, {0, 0, 3, 0, 0, 9, 0, 0, 4}, -1},
        {"start frequency: 23 bits", 0x20, 0xFF812345u, {0, 0, 7, 0, 0x012345u, 1, 2, 3, 4}, 0},
        {"start frequency differs", 0x20, 0x00012345u, {0, 0, 0, 0, 0x012346u, 0, 0, 0, 0}, -1},
        {"timing matches", 0x30, 0x00280ABCu, {0, 0, 0, 0, 0, 0, 0xABC, 0x28, 0}, 0},
        {"timing: ADC start differs", 0x30, 0x00280ABCu, {0, 0, 0, 0, 0, 0, 0xABC, 0x29, 0}, -1},
        {"whole rows match", 0x00, 0x00050903u, {0, 0, 3, 0, 0x0007u, 9, 0x00A, 0x00B, 5}, 0},
        {"whole rows: NR3 differs", 0x00, 0x00050903u, {0, 0, 3, 0, 0x0007u, 9, 0x00A, 0x00C, 5}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DynChirpConfig record{};
        record.chirpRowSelect = c.rowSelect;
        for (DynChirpRow& row : record.chirpRow) {
            row = {c.word, c.word, c.word};
            if (c.rowSelect == 0) {
                // Selector 0 compares all three words of a row: NR1 the shape, NR2 the start
                // frequency 7, NR3 the ADC start 0xB above the idle time 0xA.
                row = {c.word, 0x0007u, (0x00Bu << 16) | 0x00Au};
            }
        }
        ChirpConfig entries[kDynChirpReadBackChirps];
        // With equal rows and equal entries, the outcome does not depend on which row belongs to
        // which entry.
        for (ChirpConfig& entry : entries) {
            entry = c.chirp;
        }
        testing::internal::CaptureStdout();
        EXPECT_EQ(MMWL_compareDynChirpReadBack(record, entries), c.expected);
        const std::string out = testing::internal::GetCapturedStdout();
        // All entries differ in a failing case, yet the message is expected once: the comparison
        // ends at the first difference.
        EXPECT_EQ(out, c.expected == 0
                           ? "Get chirp configurations are matching with parameters configured via dynChirpConfig \n"
                           : "*** Failed - Parameters are mismatched GetChirpConfig compare to dynChirpConfig *** \n");
    }
}

TEST(DynChirpReadBack, TheLastOfTheFifteenEntriesIsCompared)
{
    DynChirpConfig record{};
    record.chirpRowSelect = 0x10;
    ChirpConfig entries[kDynChirpReadBackChirps] = {};
    // The zeroed record matches the other fourteen entries, so a loop that ended one early would
    // return 0.
    entries[kDynChirpReadBackChirps - 1].freqSlopeVar = 1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(MMWL_compareDynChirpReadBack(record, entries), -1);
    testing::internal::GetCapturedStdout();
}

class SilentFrameStart : public StreamingStepsTest {
protected:
    SilentFrameStart() : StreamingStepsTest("2:no-frame-start") {}
};

TEST_F(SilentFrameStart, AChipWhoseFramesNeverStartTimesOutWithMinus8)
{
    // startStreaming would fail here, since it asserts that each chip's frames start.
    bringUp(kShortFrames);
    std::string out;
    ASSERT_EQ(run(
                  [] {
                      return MMWL_basicStaticConfig(15) | MMWL_rfInitCalib(15) | MMWL_dataPathAndFmcwConfig(15) |
                             MMWL_frameConfig(1) | MMWL_frameConfig(14);
                  },
                  out),
              0)
        << out;
    EXPECT_EQ(run([] { return MMWL_sensorStart(8); }, out), 0);
    // MMWL_sensorStart turns the timeout into -1 and prints the code; MMWL_frameStart below
    // returns the code itself and prints no failure.
    EXPECT_EQ(run([] { return MMWL_sensorStart(4); }, out), -1);
    EXPECT_EQ(occurrences(out, "Device map 4 : Sensor Start failed with error code -8 \n\n"), 1) << out;
    EXPECT_EQ(run([] { return MMWL_frameStart(4); }, out), kMmwlErrRespTimeout);
    EXPECT_FALSE(contains(out, "failed")) << out;
    // Chip 3 streams, while chip 2 leaves no bit behind.
    EXPECT_EQ(readStatus(StatusByte::FrameStarted), 8);
}

TEST_F(StreamingStepsTest, AFrameStopEndsRunningFramesAndPassesAStoppedChipsCodeOn)
{
    startStreaming({}, 0x03);
    std::string out;
    EXPECT_EQ(run([] { return MMWL_frameStop(2); }, out), 0) << out;
    // The bit of map 2 is gone and the master's frames run on.
    EXPECT_EQ(readStatus(StatusByte::FrameStarted), 1);
    // Map 3 mixes the running master with the stopped slave, and the slave's code becomes the
    // result.
    EXPECT_EQ(run([] { return MMWL_frameStop(3); }, out), kMmwlStatusFrameAlreadyStopped) << out;
    EXPECT_FALSE(contains(out, "Sensor Stop")) << out;
}

class SilentFrameEnd : public StreamingStepsTest {
protected:
    SilentFrameEnd() : StreamingStepsTest("1:no-frame-end") {}
};

TEST_F(SilentFrameEnd, AChipWhoseFrameEndNeverComesFailsTheStopWithMinus8)
{
    startStreaming({}, 0x03);
    std::string out;
    EXPECT_EQ(run([] { return MMWL_sensorStop(2); }, out), -1);
    EXPECT_TRUE(contains(out, "Device map 2 : Sensor Stop failed with error code -8 \n\n")) << out;
    // The failed stop of one chip does not keep the other from being stopped.
    EXPECT_EQ(run([] { return MMWL_sensorStop(1); }, out), 0) << out;
    EXPECT_TRUE(contains(out, "Device map 1 : Sensor Stop successful\n\n")) << out;
}

}  // namespace
