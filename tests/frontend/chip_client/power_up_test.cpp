// Power-up of the simulated cascade through the real platform port and the
// simulated board: the master first, then the slaves, firmware download, RF
// start, versions and die IDs, trace.txt, and the fault switches on the way.

#include "chip_client/mmwl_file_download.h"
#include "chip_client/mmwl_function_table.h"
#include "chip_client/mmwl_power_up.h"
#include "frontend/sim_cascade_fixture.h"

#include <mmwavelink/mmwl_api.h>
#include <mmwavelink/mmwl_errors.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// The board powered, SOP 4 set and every chip reset, as the run sequence leaves them before the
// devices start; trace.txt lands in the fixture's fresh working directory.
class PowerUp : public SimCascadeTest {
protected:
    // Faults are given as text, chip number and fault name joined by a colon; the empty default
    // means a cascade without faults.
    explicit PowerUp(const char* faults = "") : SimCascadeTest(faults) {}

    void SetUp() override
    {
        SimCascadeTest::SetUp();
        ASSERT_EQ(openConfigFile(dir.write("mmwave.txt", "crcType=1\nackTimeout=200\n")), 0);
        testing::internal::CaptureStdout();
        // Each step runs only if the one before returned 0. The resets stand last, so the chips
        // restart with the board powered and SOP 4 already set.
        const bool ready = rlsInitDeviceContexts() == 0 && rlsOpenGPIO() == 0 && rlsDevicePowerOn() == 0 &&
                           rlsOpenBoardControl() == 0 && rlsSOPControl(4) == 0 && resetAll() == 0;
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(ready);
    }

    // Results are combined by OR, so one failing chip does not keep the others from being reset
    // and its failure still reaches the caller.
    static int resetAll()
    {
        int result = 0;
        for (std::uint8_t i = 0; i < 4; ++i) {
            result |= rlsFullReset(rlsGetDeviceContext(i), 0) | rlsFullReset(rlsGetDeviceContext(i), 1);
        }
        return result;
    }

    // A slave joins as the initialisation step adds it: add, then wait for its boot event.
    static std::int32_t addSlave(DeviceMap map)
    {
        const std::int32_t added = fanOutMap(MmwlCall::DeviceAddDevices, map);
        if (added != kMmwlOk) {
            // A chip that could not be added will send no boot event, so there is no point in
            // waiting for it.
            return added;
        }
        const bool booted = waitForStatusBits(StatusByte::MssPowerUp, map, 5001);
        // Cleared after success and timeout alike, so that a later wait on this chip needs a new
        // event; the outcome was saved beforehand.
        clearStatusBits(StatusByte::MssPowerUp, map);
        return booted ? kMmwlOk : kMmwlErrRespTimeout;
    }

    // The file is opened once per process, in the directory current at that moment, so the text is
    // found here only by the test that traces first. A missing file reads as an empty string.
    std::string traceText() const
    {
        std::ifstream in(dir.path() / "trace.txt");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(PowerUp, TheMasterThenTheSlavesComeUpWithFirmwareVersionsAndTheirOwnDieIds)
{
    testing::internal::CaptureStdout();
    // The initialisers of a braced list run from left to right, which fixes the order: the master
    // completely first, then each slave added, then all slaves loaded and started together.
    const std::int32_t results[] = {MMWL_powerOnDevice(1),
                                    MMWL_fileDwld(1, kFirmwareImageBytes),
                                    MMWL_rfPowerUpAndVersions(1),
                                    addSlave(2),
                                    addSlave(4),
                                    addSlave(8),
                                    MMWL_fileDwld(0x0E, kFirmwareImageBytes),
                                    MMWL_rfPowerUpAndVersions(0x0E)};
    const std::string out = testing::internal::GetCapturedStdout();
    for (std::size_t step = 0; step < std::size(results); ++step) {
        EXPECT_EQ(results[step], 0) << "step " << step;
    }

    const std::size_t master = out.find("Device map 1 : MSS Power Up Async event\n\nPowerUp Time = 1200");
    // Fatal, because the position found here is the starting point for the order check on the
    // slaves.
    ASSERT_NE(master, std::string::npos) << out;
    std::size_t previous = master;
    for (int map : {2, 4, 8}) {
        const std::size_t at = out.find("Device map " + std::to_string(map) + " : MSS Power Up Async event\n\n");
        EXPECT_GT(at, previous) << "slave map " << map << " after the one before";
        previous = at;
        EXPECT_NE(out.find("Device map " + std::to_string(map) + " : BSS Power Up Async event"), std::string::npos);
    }
    EXPECT_NE(out.find("rlDeviceEnable Callback is called by mmWaveLink for Device Index [3]"), std::string::npos);
    // The port traces every take of the global command lock between the progress lines.
    EXPECT_EQ(occurrences(out, "Download in Progress: 97%.."), 2);
    EXPECT_EQ(occurrences(out, "Done!\n\n"), 2);
    // Map 14 is 0x0E: the three slaves share one run of progress lines, 34 of them after the
    // first.
    EXPECT_EQ(occurrences(out, "\rDevice map 14 : Download in Progress: "), 34);
    for (int i = 0; i < 4; ++i) {
        // The bytes are counted per chip, so every slave must have received the full image and its
        // 8 header bytes although progress was printed once for the group.
        EXPECT_EQ(cascade.chip(i).downloadedBytes(), kFirmwareImageBytes + 8) << "chip " << i;
    }
    for (const char* dieId :
         {"Device map 1 : Die ID hex value 0 [5898240]", "Device map 2 : Die ID hex value 0 [5898241]",
          "Device map 4 : Die ID hex value 0 [5898242]", "Device map 8 : Die ID hex value 0 [5898243]"}) {
        EXPECT_NE(out.find(dieId), std::string::npos) << dieId;
    }
    // Once per chip: one from the master's call and three from the slaves' call.
    EXPECT_EQ(occurrences(out, "mmWaveLink version [ 1. 0. 0. 0]"), 4);

    const std::string trace = traceText();
    // The leading bracket is the end of the time stamp, which ties the text to the start of a
    // message without depending on the time.
    EXPECT_NE(trace.find("]: Calling rlDevicePowerOn\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("]: rlDevicePowerOn Complete. Result: 0\n"), std::string::npos) << trace;
}

class PowerUpWithoutMasterBoot : public PowerUp {
protected:
    PowerUpWithoutMasterBoot() : PowerUp("0:no-boot") {}
};

TEST_F(PowerUpWithoutMasterBoot, GivesUpAfterAbout5SecondsWithMinus8)
{
    testing::internal::CaptureStdout();
    const Clock::time_point start = Clock::now();
    const std::int32_t result = MMWL_powerOnDevice(1);
    const Clock::duration elapsed = Clock::now() - start;
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, kMmwlErrRespTimeout);
    // The lower bound shows that the full wait was used; the upper one leaves 3 seconds for slow
    // machines.
    EXPECT_GE(elapsed, std::chrono::seconds(5));
    EXPECT_LT(elapsed, std::chrono::seconds(8));
    EXPECT_EQ(readStatus(StatusByte::MssPowerUp), 0);
}

class PowerUpWithSilentSlave : public PowerUp {
protected:
    PowerUpWithSilentSlave() : PowerUp("3:no-boot") {}
};

TEST_F(PowerUpWithSilentSlave, TheSlaveThatNeverBootsTimesOutWhileTheOthersComeUp)
{
    testing::internal::CaptureStdout();
    const std::int32_t master = MMWL_powerOnDevice(1);
    const std::int32_t slaves = addSlave(2) | addSlave(4);
    // Kept apart from the other slaves, since its timeout would otherwise hide their results in
    // the OR. Chip 3 is map 8.
    const std::int32_t silent = addSlave(8);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(master, kMmwlOk);
    EXPECT_EQ(slaves, kMmwlOk);
    EXPECT_EQ(silent, kMmwlErrRespTimeout);
    EXPECT_EQ(out.find("Device map 8 : MSS Power Up"), std::string::npos);
}

class PowerUpOverABadLink : public PowerUp {
protected:
    // Entries are separated by commas and a chip may have several: chip 0 loses two replies and
    // corrupts one, and chips 1 to 3 have one fault each.
    PowerUpOverABadLink() : PowerUp("0:lose-reply,0:bad-crc,0:lose-reply,1:bad-crc,2:short-payload,3:error-reply") {}
};

TEST_F(PowerUpOverABadLink, LostAndCorruptedRepliesAreRetriedAndAnErrorReplyReachesTheCaller)
{
    testing::internal::CaptureStdout();
    const std::int32_t master = MMWL_powerOnDevice(1);
    const std::int32_t download = MMWL_fileDwld(1, kFirmwareImageBytes);
    const std::int32_t slaves = addSlave(2) | addSlave(4) | addSlave(8);
    // Map 0x06 leaves chip 3 out on purpose, so its single error reply is still unused when the
    // next command reaches it.
    const std::int32_t rfStart = MMWL_rfPowerUpAndVersions(0x06);
    // Chip 3 answers its first command with an error, as the CRC-type step would see it.
    DeviceMiscConfig misc{frontendState().link.crcType, 0, 0, 0};
    // 0x0C addresses chips 2 and 3. Chip 2 succeeds, so the combined result is the status of chip
    // 3 alone; the repeat then succeeds because the error is spent.
    const std::int32_t failedCommand = fanOutRecord(MmwlCall::DeviceSetMiscConfig, 0x0C, &misc);
    const std::int32_t nextCommand = fanOutRecord(MmwlCall::DeviceSetMiscConfig, 0x0C, &misc);
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_EQ(master, kMmwlOk);
    EXPECT_EQ(download, 0);
    // Chip 2 counts as booted even though its event had no payload: the status bit is set all the
    // same.
    EXPECT_EQ(slaves, kMmwlOk);
    EXPECT_EQ(rfStart, 0);
    EXPECT_EQ(failedCommand, kelvaro::sim::kSimErrorStatus);
    EXPECT_EQ(nextCommand, kMmwlOk);
    // The exact total shows that chunks sent again after a lost or corrupted reply are not counted
    // twice.
    EXPECT_EQ(cascade.chip(0).downloadedBytes(), kFirmwareImageBytes + 8);
    // Chip 2's boot event came without its payload.
    EXPECT_NE(out.find("Device map 4 : MSS Power Up Async event\n\nNULL payload!\n"), std::string::npos);
}

}  // namespace
