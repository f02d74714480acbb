/*
 * Checks the thread that polls the chips' interrupt lines and calls their handlers: how it starts
 * and stops, which chips it serves, and what masking, disabling and read errors change. Handlers
 * record their calls in a global log of atomics, which SetUp clears, and the test thread waits on
 * that log with eventually(). To show that something does not happen, tests let further polls of
 * an enabled chip pass and then compare counters. A test that changes the board stops the thread
 * first, because rlsUseBoard refuses while it runs.
 */
#include "port_fixture.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
std::size_t count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

// Handler calls per chip, and the contexts they came with.
struct HandlerLog {
    std::atomic<int> calls[4] = {};
    std::atomic<bool> wrongContext{false};
};
// Global because the handlers get only an index and a context, neither of which leads back to the
// test object.
HandlerLog handlerLog;

// Leaves the line unmasked, so a line that stays high keeps adding calls. A context that does not
// belong to the index is only noted here; the test thread does the checking.
void countingHandler(std::uint8_t deviceIndex, void* context)
{
    if (rlsGetDeviceContext(deviceIndex) != context) {
        handlerLog.wrongContext = true;
    }
    ++handlerLog.calls[deviceIndex];
}

// As the chip library's handler does: mask the chip first, so a held line is handed over once.
void maskingHandler(std::uint8_t deviceIndex, void* context)
{
    rlsMaskHostIrq(context);
    ++handlerLog.calls[deviceIndex];
}

class PortIrqPolling : public PortTest {
protected:
    // The log outlives each test, so counts left by an earlier one would otherwise satisfy the
    // waits at once.
    void SetUp() override
    {
        PortTest::SetUp();
        for (auto& calls : handlerLog.calls) {
            calls = 0;
        }
        handlerLog.wrongContext = false;
    }

    // Waits until the polling thread has read this chip's line a few more times: whole sweeps have passed.
    void waitForSweeps(const FakeChip& chip)
    {
        // The first new read may belong to a sweep already under way, so three are awaited. The
        // chip must be enabled, as the line of a disabled one is not read. A failed assertion here
        // ends only this helper, not the calling test.
        const long start = chip.irqPolls();
        ASSERT_TRUE(eventually([&] { return chip.irqPolls() >= start + 3; }));
    }
};

TEST_F(PortIrqPolling, OneThreadServesAllFourChips)
{
    CaptureStdout();
    for (std::uint8_t chip = 0; chip < 4; ++chip) {
        ASSERT_EQ(rlsEnableDevice(chip), 0);
    }
    const std::string out = GetCapturedStdout();
    // Four enables share one thread: the first creates it and the other three find it running.
    EXPECT_EQ(count(out, "Created new thread:0x"), 1u) << out;
    EXPECT_EQ(count(out, "Polling thread already running: 0x"), 3u) << out;
    EXPECT_TRUE(contains(out, "Device Index [3] rlsEnableDevice\nStarting IRQ Polling Thread for device: 3\n")) << out;
    // Valid indexes are 0 to 3, and the enable, disable and register calls all refuse 4 with the
    // same code.
    EXPECT_EQ(rlsEnableDevice(4), -7);
    EXPECT_EQ(rlsDisableDevice(4), -7);
    EXPECT_EQ(rlsRegisterInterruptHandler(4, countingHandler, nullptr), -7);
}

TEST_F(PortIrqPolling, AnInterruptReachesItsChipsHandler)
{
    ASSERT_EQ(rlsRegisterInterruptHandler(2, countingHandler, nullptr), 0);
    ASSERT_EQ(rlsEnableDevice(2), 0);
    ASSERT_EQ(rlsEnableDevice(0), 0);
    chips[2].raiseIrq(true);
    ASSERT_TRUE(eventually([] { return handlerLog.calls[2] > 0; }));
    EXPECT_FALSE(handlerLog.wrongContext);
    EXPECT_EQ(handlerLog.calls[0], 0) << "no handler registered for chip 0";
    // The line is a level: while it stays high and unmasked, every sweep hands it over again.
    ASSERT_TRUE(eventually([] { return handlerLog.calls[2] > 3; }));
}

TEST_F(PortIrqPolling, AMaskedChipWaitsForItsUnmask)
{
    ASSERT_EQ(rlsRegisterInterruptHandler(0, maskingHandler, nullptr), 0);
    ASSERT_EQ(rlsEnableDevice(0), 0);
    ASSERT_EQ(rlsEnableDevice(1), 0);  // its line reads tell how many sweeps passed
    chips[0].raiseIrq(true);
    ASSERT_TRUE(eventually([] { return handlerLog.calls[0] == 1; }));
    // Chip 0 is still high during these sweeps, so a count that stays at 1 is the work of the mask
    // alone.
    waitForSweeps(chips[1]);
    EXPECT_EQ(handlerLog.calls[0], 1) << "handed over while masked";

    // The line was never lowered, so the unmask by itself brings the second call; the handler then
    // masks again, which holds the count at 2.
    rlsUnmaskHostIrq(context(0));
    ASSERT_TRUE(eventually([] { return handlerLog.calls[0] == 2; }));
}

TEST_F(PortIrqPolling, DisabledChipsAndRemovedHandlersAreLeftAlone)
{
    ASSERT_EQ(rlsRegisterInterruptHandler(0, countingHandler, nullptr), 0);
    ASSERT_EQ(rlsRegisterInterruptHandler(3, countingHandler, nullptr), 0);
    ASSERT_EQ(rlsEnableDevice(0), 0);
    ASSERT_EQ(rlsEnableDevice(1), 0);
    ASSERT_EQ(rlsEnableDevice(3), 0);
    ASSERT_EQ(rlsDisableDevice(3), 0);
    // The thread may have swept chip 3 while it was still enabled; from the disable on it must not.
    const long pollsWhileEnabled = chips[3].irqPolls();
    // Registering null takes the earlier handler out. It is done before the line goes up, so not
    // even one call is expected.
    ASSERT_EQ(rlsRegisterInterruptHandler(0, nullptr, nullptr), 0);
    chips[0].raiseIrq(true);
    chips[3].raiseIrq(true);
    // Chip 1 is enabled but has no handler; it serves only to show that the thread kept sweeping
    // while chips 0 and 3 were high.
    waitForSweeps(chips[1]);
    EXPECT_EQ(handlerLog.calls[0], 0);
    EXPECT_EQ(handlerLog.calls[3], 0);
    EXPECT_EQ(chips[3].irqPolls(), pollsWhileEnabled) << "a disabled chip's line is not read";
}

TEST_F(PortIrqPolling, StoppingJoinsTheThreadAndClosesTheGpioChip)
{
    ASSERT_EQ(rlsEnableDevice(1), 0);
    waitForSweeps(chips[1]);
    CaptureStdout();
    EXPECT_EQ(rlsStopIrqPollingThread(), 0);
    const std::string out = GetCapturedStdout();
    EXPECT_TRUE(contains(out, "***** rlsStopIrqPollingThread for thread: 0x")) << out;
    EXPECT_TRUE(contains(out, "Calling pthread_join\nThread Exited!\nClose GPIO Interface\n")) << out;
    const long polls = chips[1].irqPolls();
    // With the thread gone there are no sweeps left to wait for, so a short sleep gives a
    // surviving thread time to show itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(chips[1].irqPolls(), polls) << "still sweeping after the stop";
    // The stop takes the lock away as well, which is why the GPIO chip is opened again before the
    // next enable.
    EXPECT_EQ(rlsSetGPIOLine(&board, 9, 1), -10) << "the GPIO lock is gone";

    // A later enable starts a new thread.
    ASSERT_EQ(rlsOpenGPIO(), 0);
    CaptureStdout();
    ASSERT_EQ(rlsEnableDevice(1), 0);
    EXPECT_TRUE(contains(GetCapturedStdout(), "Created new thread:"));
    waitForSweeps(chips[1]);
}

TEST_F(PortIrqPolling, TheBoardStaysWhileTheThreadRuns)
{
    ASSERT_EQ(rlsEnableDevice(0), 0);
    CaptureStdout();
    // The refused call must leave the thread alone; once it is stopped, the same kind of call is
    // accepted.
    EXPECT_EQ(rlsUseBoard(linuxBoard()), -1);
    EXPECT_TRUE(contains(GetCapturedStdout(), "stop it first"));
    rlsStopIrqPollingThread();
    EXPECT_EQ(rlsUseBoard(board), 0);
}

TEST_F(PortIrqPolling, StoppingWithoutAThreadStillClosesTheGpioChip)
{
    CaptureStdout();
    EXPECT_EQ(rlsStopIrqPollingThread(), 0);
    const std::string out = GetCapturedStdout();
    EXPECT_TRUE(contains(out, "Polling thread not running\nClose GPIO Interface\n")) << out;
    // The two codes show both effects of the stop: -10 for the missing lock and -7 for the closed
    // chip.
    EXPECT_EQ(rlsDevicePowerOn(), -10);
    EXPECT_EQ(rlsSOPControl(4), -7);
}

TEST_F(PortIrqPolling, WaitForALevelReturnsWhenTheLineShowsIt)
{
    // The line is low at the start, so a wait for 0 has nothing to wait for.
    EXPECT_EQ(rlsWaitIrqStatus(context(2), 0), 0);
    // The level changes from a second thread because the wait blocks this one.
    std::thread chip([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        chips[2].raiseIrq(true);
    });
    EXPECT_EQ(rlsWaitIrqStatus(context(2), 1), 0);
    chip.join();
    EXPECT_EQ(rlsWaitIrqStatus(nullptr, 1), -7);

    // Without the lock the level cannot be read, so the wait has to end with an error instead of
    // going on.
    rlsStopIrqPollingThread();
    CaptureStdout();
    EXPECT_EQ(rlsWaitIrqStatus(context(2), 0), -4);
    EXPECT_TRUE(contains(GetCapturedStdout(), "could not acquire GPIO lock\nError Reading GPIO HOST INT Line\n"));
}

TEST_F(PortIrqPolling, ReadErrorsAreReportedPerSweep)
{
    struct BrokenIrqLine : FaultyBoard {
        using FaultyBoard::FaultyBoard;
        bool getGpioLine(void* chip, unsigned line, const char* consumer, int& value) override
        {
            // Only the line of chip 2 fails; the && keeps that read from the base class, and other
            // lines go through it as usual.
            return line != kHostIrqLines[2] && FaultyBoard::getGpioLine(chip, line, consumer, value);
        }
    };
    std::array<FakeChip, 4> otherChips;
    BrokenIrqLine broken({&otherChips[0], &otherChips[1], &otherChips[2], &otherChips[3]});
    rlsStopIrqPollingThread();
    ASSERT_EQ(rlsUseBoard(broken), 0);
    rlsInitDeviceContexts();
    ASSERT_EQ(rlsOpenGPIO(), 0);
    // Calls for chip 3 are the proof that a failed read of chip 2 does not end the sweeping.
    ASSERT_EQ(rlsRegisterInterruptHandler(3, countingHandler, nullptr), 0);
    otherChips[3].raiseIrq(true);
    CaptureStdout();
    ASSERT_EQ(rlsEnableDevice(2), 0);
    ASSERT_EQ(rlsEnableDevice(3), 0);
    ASSERT_TRUE(eventually([] { return handlerLog.calls[3] > 2; })) << "chip 3 is still served";
    // Stopped before the captured text is taken, so the thread's output is complete, and before
    // the local board and its chips are destroyed.
    rlsStopIrqPollingThread();
    EXPECT_TRUE(contains(GetCapturedStdout(), "Error reading GPIO IRQ line: [2]\n"));
    ASSERT_EQ(rlsUseBoard(board), 0);
}

TEST_F(PortIrqPolling, DelaySleepsItsLength)
{
    const auto start = std::chrono::steady_clock::now();
    // The length is more than a second, so both the whole second and the 5 ms left over must be
    // slept. Only the lower bound is checked, since a sleep may run longer on a busy machine.
    EXPECT_EQ(rlsDelayMs(1005), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1005));
}

}  // namespace
