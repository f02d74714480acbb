// Firmware download and RF power-up with versions on the simulated chips.

#include "chip_client/firmware_image.h"
#include "chip_client/frontend_state.h"
#include "chip_client/mmwl_callbacks.h"
#include "chip_client/mmwl_file_download.h"
#include "chip_client/mmwl_power_up.h"
#include "platform/mmwavelink/chip_link_harness.h"

#include <mmwavelink/mmwl_api.h>
#include <mmwavelink/mmwl_errors.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using kelvaro::sim::CascadeFaults;

// Restarts the search one character past each hit, so overlapping matches are counted as well; a
// part that does not occur gives 0.
int count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

class BringUp : public testing::Test {
protected:
    // The faults go to the harness while the fixture is being constructed, so they are in place
    // before SetUp boots the chips.
    explicit BringUp(const CascadeFaults& faults = {}) : link(faults) {}

    void SetUp() override
    {
        // State and event sink are prepared before the boot, because the boot events arrive
        // through the callback and the wait below relies on the status bits they set.
        resetFrontendState();
        setFirmwarePlaceholderAccepted(true);
        link.setEventSink(MMWL_asyncEventCallback);
        link.bootChips();
        testing::internal::CaptureStdout();
        // Map 1 is the master and 0x0E the three slaves, so the wait asks for all four bits, 0x0F.
        // The && chain stops at the first step that fails.
        const bool up = rlDevicePowerOn(1, link.callbacks(200, 1)) == kMmwlOk && rlDeviceAddDevices(0x0E) == kMmwlOk &&
                        waitForStatusBits(StatusByte::MssPowerUp, 0x0F, 2000);
        testing::internal::GetCapturedStdout();
        // Checked only after the capture has ended, so a failed bring-up does not leave stdout
        // captured.
        ASSERT_TRUE(up);
    }

    // The setting outlives the fixture object, so it is put back here and no later test inherits
    // it.
    void TearDown() override { setFirmwarePlaceholderAccepted(false); }

    ChipLinkHarness link;
};

TEST_F(BringUp, TheImageGoesOutIn35ChunksWithProgressUpTo97)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(MMWL_fileDwld(0x01, kFirmwareImageBytes), 0);
    const std::string out = testing::internal::GetCapturedStdout();

    // The chip's loader accepted a stream whose remaining counts ran down to 0.
    EXPECT_EQ(link.chip(0).downloadedBytes(), kFirmwareImageBytes + 8);
    // rfind with position 0 can match only at the very start, so the first progress line must open
    // the output, without a leading carriage return.
    EXPECT_EQ(out.rfind("Device map 1 : Download in Progress: 0%..", 0), 0u) << out;
    // Of the 35 progress lines only the later 34 begin with a carriage return, hence 34 and not
    // 35.
    EXPECT_EQ(count(out, "\rDevice map 1 : Download in Progress: "), 34);
    EXPECT_NE(out.find("\rDevice map 1 : Download in Progress: 2%.."), std::string::npos);
    EXPECT_NE(out.find("\rDevice map 1 : Download in Progress: 97%..Done!\n\n"), std::string::npos) << out;
}

TEST_F(BringUp, TwoSlavesEachGetTheWholeStream)
{
    testing::internal::CaptureStdout();
    // Map 0x06 has bits 1 and 2 set, so chips 1 and 2 are loaded and chip 0, outside the map, must
    // stay at 0 bytes.
    EXPECT_EQ(MMWL_fileDwld(0x06, kFirmwareImageBytes), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(link.chip(1).downloadedBytes(), kFirmwareImageBytes + 8);
    EXPECT_EQ(link.chip(2).downloadedBytes(), kFirmwareImageBytes + 8);
    EXPECT_EQ(link.chip(0).downloadedBytes(), 0u);
}

TEST_F(BringUp, AStreamOfWholeChunksEndsWithAFullChunkSentWithRemainingZero)
{
    // 456 image bytes + 8 header bytes = 2 chunks of 232.
    testing::internal::CaptureStdout();
    EXPECT_EQ(MMWL_fileDwld(0x01, 456), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(link.chip(0).downloadedBytes(), 464u);
    // The carriage return marks a progress line after the first, so this is the second and last
    // chunk, which still reports 0% before Done.
    EXPECT_NE(out.find("\rDevice map 1 : Download in Progress: 0%..Done!\n\n"), std::string::npos) << out;
}

TEST_F(BringUp, ThePlaceholderIsRefusedUnlessTheChipsTakeIt)
{
    // Takes back the permission SetUp gave. The refusal must then come before any chunk goes out,
    // which the byte count of 0 confirms.
    setFirmwarePlaceholderAccepted(false);
    testing::internal::CaptureStdout();
    EXPECT_LT(MMWL_fileDwld(0x01, kFirmwareImageBytes), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("placeholder"), std::string::npos) << out;
    EXPECT_NE(out.find("KELVARO_FIRMWARE_IMAGE"), std::string::npos) << out;
    EXPECT_EQ(link.chip(0).downloadedBytes(), 0u);
    EXPECT_TRUE(kFirmwareImageIsPlaceholder);
    // The length of 4 is given explicitly, so the image bytes need no terminator.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(kFirmwareImage), 4), "MSTR");
}

TEST_F(BringUp, RfPowerUpPrintsTheVersionsAndADistinctDieIdPerChip)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(MMWL_rfPowerUpAndVersions(0x0F), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    for (int m : {1, 2, 4, 8}) {
        const std::string map = "Device map " + std::to_string(m) + " : ";
        EXPECT_NE(out.find(map + "BSS Power Up Async event"), std::string::npos) << out;
        // The match includes the uneven blanks inside the brackets and the blank before each line
        // end, so a change in the print format fails here.
        EXPECT_NE(out.find(map + "RF Version [ 6. 2. 5. 1] \n" + map + "MSS version [ 2.  2. 1.  0] \n" + map +
                           "mmWaveLink version [ 1. 0. 0. 0]\n\n"),
                  std::string::npos)
            << out;
        EXPECT_NE(out.find(map + "RF Patch Version [ 1. 3. 4. 2] \n" + map + "MSS Patch version [ 2. 1. 2. 1]\n\n"),
                  std::string::npos)
            << out;
    }
    // Only the first die ID line carries the map prefix. Between chip 0 and chip 3 value 0 grows
    // by 3 and value 1 by 48, from 450 to 498.
    EXPECT_NE(out.find("Device map 1 : Die ID hex value 0 [5898240] \nDie ID hex value 1 [450]"), std::string::npos)
        << out;
    EXPECT_NE(out.find("Device map 8 : Die ID hex value 0 [5898243] \nDie ID hex value 1 [498]"), std::string::npos)
        << out;
    // The power-up bits are used up by the call, so a later call has to wait for new events.
    EXPECT_EQ(readStatus(StatusByte::BssPowerUp), 0);
}

class BringUpWithRejectedChunk : public BringUp {
protected:
    // Static, because it runs to produce the base class argument, before any part of the fixture
    // exists.
    static CascadeFaults faults()
    {
        CascadeFaults f{};
        // The index is the chip number and 1 arms a single error reply. The status on the last
        // chunk therefore comes from the chip refusing what follows a rejected first chunk.
        f[0].errorReply = 1;
        return f;
    }
    BringUpWithRejectedChunk() : BringUp(faults()) {}
};

TEST_F(BringUpWithRejectedChunk, AChipThatRejectsTheFirstChunkRejectsTheRestAndTheDownloadEndsWithItsStatus)
{
    testing::internal::CaptureStdout();
    const std::int32_t result = MMWL_fileDwld(0x01, kFirmwareImageBytes);
    const std::string out = testing::internal::GetCapturedStdout();
    // The chip's status is not a library failure: the chunks go on, and the last one carries the status.
    EXPECT_EQ(result, kelvaro::sim::kSimErrorStatus);
    EXPECT_EQ(out.find("MMWL_fileDwld Fail"), std::string::npos) << out;
    EXPECT_EQ(link.chip(0).downloadedBytes(), 0u);
}

class BringUpWithoutRfStart : public BringUp {
protected:
    static CascadeFaults faults()
    {
        CascadeFaults f{};
        f[2].noRfStart = true;
        return f;
    }
    BringUpWithoutRfStart() : BringUp(faults()) {}
};

TEST_F(BringUpWithoutRfStart, AMissingBssPowerUpTimesOutAfterAbout2Seconds)
{
    testing::internal::CaptureStdout();
    const auto start = std::chrono::steady_clock::now();
    // Chip 1 reports and chip 2 does not, so of the wanted bits 0x06 only 0x02 arrives, which is
    // the 2 in the printed status.
    EXPECT_EQ(MMWL_rfPowerUpAndVersions(0x06), kMmwlErrRespTimeout);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Device map 6 : Timeout! RF Enable Status = 2\n\n"), std::string::npos) << out;
    EXPECT_GE(elapsed, std::chrono::milliseconds(2000));
    // No version is asked for once the wait has failed, and the one bit that did arrive is cleared
    // too.
    EXPECT_EQ(out.find("RF Version"), std::string::npos);
    EXPECT_EQ(readStatus(StatusByte::BssPowerUp), 0);
}

class BringUpWithBssFault : public BringUp {
protected:
    static CascadeFaults faults()
    {
        CascadeFaults f{};
        f[1].bssFault = true;
        return f;
    }
    BringUpWithBssFault() : BringUp(faults()) {}
};

TEST_F(BringUpWithBssFault, AChipWhoseBssFaultedFailsTheWaitAtOnce)
{
    // Waits until the fault of chip 1 is recorded, so that the power-up call meets it from the
    // start.
    ASSERT_TRUE(waitForStatusBits(StatusByte::BssCpuFault, 0x02, 2000));
    testing::internal::CaptureStdout();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(MMWL_rfPowerUpAndVersions(0x02), kMmwlErrRespTimeout);
    // The error code is the same as for a real timeout. Only the time tells them apart: 1500 ms
    // lies below the 2000 ms a full wait takes.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Device map 2 : Timeout! RF Enable Status"), std::string::npos) << out;
}

}  // namespace
