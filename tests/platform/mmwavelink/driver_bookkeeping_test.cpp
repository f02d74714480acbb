// The driver's per-chip interrupt bookkeeping between the polling thread and
// the thread that sends commands, on the simulated chips.

#include "chip_link_harness.h"

#include <mmwavelink/mmwl_api.h>
#include <mmwavelink/mmwl_driver.h>
#include <mmwavelink/mmwl_errors.h>
#include <mmwavelink/mmwl_message.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using kelvaro::sim::CascadeFaults;

constexpr std::uint16_t kMssPowerUp = mmwl::eventId(mmwl::kMssEventMessage, mmwl::kMssPowerUpEvent);

// Boots the chips and powers the library on for the master, waiting for its boot event.
void powerOnMaster(ChipLinkHarness& link, std::uint32_t ackTimeoutMs)
{
    link.bootChips();
    ASSERT_EQ(rlDevicePowerOn(1, link.callbacks(ackTimeoutMs, 1)), kMmwlOk);
    // Waiting here keeps the boot event out of whatever a test counts afterwards. A failed ASSERT
    // ends only this helper, not the test that called it.
    ASSERT_TRUE(link.waitForEvent(0, kMssPowerUp, 2000));
}

std::int32_t sendChannelConfig()
{
    ChannelConfig config{0xF, 0x7, 1, 0};
    return rlSetChannelConfig(1, &config);
}

// Reads happen on the polling thread after the command returned; give them a moment.
MmwlDriverSnapshot settledSnapshot()
{
    // Tries for at least 200 ms. If the counts never meet, the last snapshot is returned as it is,
    // and the caller's comparison of the two counts fails.
    for (int i = 0; i < 200; ++i) {
        const MmwlDriverSnapshot s = mmwlDriverSnapshot(0);
        if (s.irqCount == s.handledCount) {
            return s;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return mmwlDriverSnapshot(0);
}

TEST(DriverBookkeeping, ACommandIsAnsweredThroughTheInterruptThatWakesTheReader)
{
    ChipLinkHarness link;
    powerOnMaster(link, 1000);
    const MmwlDriverSnapshot before = settledSnapshot();

    EXPECT_EQ(sendChannelConfig(), kMmwlOk);

    const MmwlDriverSnapshot after = settledSnapshot();
    EXPECT_EQ(after.responseAwaited, 0);
    // The subtraction is done in int, so the cast brings it back to 8 bits: a count going from 255
    // to 0 gives -255, which becomes 1.
    EXPECT_EQ(static_cast<std::uint8_t>(after.irqCount - before.irqCount), 1);
    EXPECT_EQ(after.handledCount, after.irqCount);
    EXPECT_EQ(after.sequenceNumber, before.sequenceNumber + 1);
}

TEST(DriverBookkeeping, WithoutAnAcknowledgementTimeOutTheWriterReturnsAtOnceAndTheReplyIsReadAsynchronously)
{
    ChipLinkHarness link;
    powerOnMaster(link, 0);
    // Taken after the boot event was recorded, so a later rise could only come from the reply.
    const std::size_t eventsBefore = link.events().size();

    EXPECT_EQ(sendChannelConfig(), kMmwlOk);
    // Read without settling, since nothing may be awaited from the moment the command returns.
    EXPECT_EQ(mmwlDriverSnapshot(0).responseAwaited, 0);

    const MmwlDriverSnapshot after = settledSnapshot();
    EXPECT_EQ(after.handledCount, after.irqCount);
    // The count starts at 0 for a newly added chip, and this was its first command.
    EXPECT_EQ(after.sequenceNumber, 1);
    // The reply was read and dropped: no event came of it.
    EXPECT_EQ(link.events().size(), eventsBefore);
}

// One send of the command: its sequence number counted from the first send's, and whether it carries
// the retry bits.
struct Send {
    // 0 for a repeat of the same command, 1 or more for one sent anew under a later number.
    int sequenceStep;
    bool retry;
};

struct RetryCase {
    const char* name;
    // The three counts say how many replies the simulated chip loses, corrupts or answers with the
    // wrong id.
    int lostReplies;
    int corruptedReplies;
    int wrongIdReplies;
    std::int32_t expected;
    // Every message expected on the link for one command, in order; its size is also the expected
    // number of sends.
    std::vector<Send> sends;
};

class DriverRetries : public testing::TestWithParam<RetryCase> {};

TEST_P(DriverRetries, RetriesKeepTheSequenceNumberAndARepliesOutOfSequenceGetAFreshOne)
{
    const RetryCase& c = GetParam();
    CascadeFaults faults{};
    faults[0].loseReply = c.lostReplies;
    faults[0].badCrc = c.corruptedReplies;
    faults[0].wrongReplyId = c.wrongIdReplies;
    ChipLinkHarness link(faults);
    constexpr std::uint32_t kAckTimeoutMs = 40;
    powerOnMaster(link, kAckTimeoutMs);
    // Three retries after the first send allow four sends in all, so four bad replies exhaust them
    // and three do not.
    mmwlSetRetryCount(3);
    const std::uint16_t sequence = settledSnapshot().sequenceNumber;
    // The harness keeps flags from the start, so this marks where the sends of the command under
    // test begin.
    const std::size_t sentBefore = link.commandFlags(0).size();

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(sendChannelConfig(), c.expected);
    const auto elapsed = std::chrono::steady_clock::now() - start;

    const std::vector<std::uint8_t> flags = link.commandFlags(0);
    ASSERT_EQ(flags.size() - sentBefore, c.sends.size());
    for (std::size_t k = 0; k < c.sends.size(); ++k) {
        const std::uint8_t sent = flags[sentBefore + k];
        // The message carries only four bits of the sequence number, hence the mask: after 15, a
        // step of 1 is expected as 0.
        EXPECT_EQ(sent >> mmwl::kSequenceShift, (sequence + c.sends[k].sequenceStep) & 0x0F) << "send " << k;
        EXPECT_EQ((sent & mmwl::kRetryBits) != 0, c.sends[k].retry) << "send " << k;
    }
    // Each lost reply costs one acknowledgement time-out.
    const int timeOuts = std::min(c.lostReplies, static_cast<int>(c.sends.size()));
    // Three lost replies must take at least 3 * 40 = 120 ms, four at least 160 ms. Only a lower
    // bound is checked, as a busy host can add any delay.
    EXPECT_GE(elapsed, std::chrono::milliseconds(kAckTimeoutMs * timeOuts));
    EXPECT_EQ(settledSnapshot().responseAwaited, 0);
    if (c.expected == kMmwlOk) {
        // A later command goes through normally.
        EXPECT_EQ(sendChannelConfig(), kMmwlOk);
    }
}

const Send kFirst{0, false};
const Send kRetry{0, true};

// A lost or corrupted reply repeats the send under the same number with the retry bits set. A
// reply to another command leads to a new number without those bits, so its sends step through 1,
// 2 and 3. In LostThenCorrupted the first send gets no reply, the second a damaged one, and the
// third succeeds.
INSTANTIATE_TEST_SUITE_P(
    Cases, DriverRetries,
    testing::Values(
        RetryCase{"OneLostReply", 1, 0, 0, kMmwlOk, {kFirst, kRetry}},
        RetryCase{"ThreeLostReplies", 3, 0, 0, kMmwlOk, {kFirst, kRetry, kRetry, kRetry}},
        RetryCase{"FourLostRepliesExhaustTheRetries", 4, 0, 0, kMmwlErrRespTimeout, {kFirst, kRetry, kRetry, kRetry}},
        RetryCase{"OneCorruptedReply", 0, 1, 0, kMmwlOk, {kFirst, kRetry}},
        RetryCase{"FourCorruptedRepliesExhaustTheRetries", 0, 4, 0, kMmwlErrCrc, {kFirst, kRetry, kRetry, kRetry}},
        RetryCase{"LostThenCorrupted", 1, 1, 0, kMmwlOk, {kFirst, kRetry, kRetry}},
        RetryCase{"OneReplyToAnotherCommand", 0, 0, 1, kMmwlOk, {kFirst, {1, false}}},
        RetryCase{"FourRepliesToOtherCommandsExhaustTheRetries",
                  0,
                  0,
                  4,
                  kMmwlErrSequence,
                  {kFirst, {1, false}, {2, false}, {3, false}}}),
    [](const testing::TestParamInfo<RetryCase>& info) { return std::string(info.param.name); });

TEST(DriverBookkeeping, TheInterruptCountWrapsAfter256AndOnlyItsDifferenceToTheHandledCountMatters)
{
    ChipLinkHarness link;
    powerOnMaster(link, 1000);
    const MmwlDriverSnapshot before = settledSnapshot();

    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(sendChannelConfig(), kMmwlOk) << "command " << i;
    }

    const MmwlDriverSnapshot after = settledSnapshot();
    // The 300 commands raise one interrupt each; the 8-bit count passes 255 once and ends 300 -
    // 256 = 44 further on.
    EXPECT_EQ(static_cast<std::uint8_t>(after.irqCount - before.irqCount), 300 % 256);
    EXPECT_EQ(after.handledCount, after.irqCount);
    // The driver's own sequence number is wider than the interrupt count and the four bits sent,
    // so it shows the full 300.
    EXPECT_EQ(after.sequenceNumber, before.sequenceNumber + 300);
}

TEST(DriverBookkeeping, AReplyThatNeverComesEndsEveryAttemptAfterTheTimeOut)
{
    CascadeFaults faults{};
    // More than the sends this test can make, so no reply gets through.
    faults[0].loseReply = 100;
    ChipLinkHarness link(faults);
    powerOnMaster(link, 20);
    // Without retries the single send is also the last, and the command fails after one time-out
    // of 20 ms.
    mmwlSetRetryCount(0);

    EXPECT_EQ(sendChannelConfig(), kMmwlErrRespTimeout);
    // The failure path must clear the awaited state too, or the driver would still expect the lost
    // reply.
    EXPECT_EQ(mmwlDriverSnapshot(0).responseAwaited, 0);
}

}  // namespace
