// The port on the simulated board with four simulated chips, driven by the chip library: the whole
// road from the board lines to the chips' events.

#include "port_callbacks.h"
#include "port_fixture.h"

#include "sim/chips/chip_crc.h"
#include "sim/chips/sim_chip.h"

#include <mmwavelink/mmwl_api.h>
#include <mmwavelink/mmwl_errors.h>
#include <mmwavelink/mmwl_message.h>

#include <condition_variable>
#include <cstdio>
#include <set>
#include <utility>

namespace {

using kelvaro::sim::SimChip;
using kelvaro::sim::SimulatedBoard;

constexpr std::uint16_t kMssPowerUp = mmwl::eventId(mmwl::kMssEventMessage, mmwl::kMssPowerUpEvent);
constexpr std::uint16_t kBssPowerUp = mmwl::eventId(mmwl::kMssEventMessage, mmwl::kBssPowerUpEvent);

// Events the library delivered, as (chip, event id).
struct EventLog {
    // Guards `events`, which the event callback fills while the test waits.
    std::mutex mutex;
    std::condition_variable arrived;
    std::set<std::pair<int, std::uint16_t>> events;

    bool waitFor(int chip, std::uint16_t eventId)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The condition looks in the set before sleeping, so an event that arrived before the call
        // counts at once. False means that five seconds passed without it.
        return arrived.wait_for(lock, std::chrono::seconds(5), [&] { return events.count({chip, eventId}) != 0; });
    }
};
// The event callback has no argument for user data, so the log it writes to has to be global.
EventLog eventLog;

void recordEvent(std::uint8_t chip, std::uint16_t eventId, std::uint16_t, const std::uint8_t*)
{
    std::lock_guard<std::mutex> lock(eventLog.mutex);
    eventLog.events.insert({chip, eventId});
    eventLog.arrived.notify_all();
}

std::int32_t chipCrc(const std::uint8_t* data, std::uint32_t length, std::uint8_t type, std::uint8_t* out)
{
    // The qualified name is needed, as the plain one would find this wrapper. It adapts the
    // simulator's function to the callback's signature and always reports success.
    kelvaro::sim::chipCrc(data, length, type, out);
    return 0;
}

MmwlClientCallbacks cascadeCallbacks()
{
    // The port's record leaves these members zero, so the test supplies the event sink, checksum,
    // time-out, device settings and printing itself.
    MmwlClientCallbacks callbacks = portCallbacks();
    callbacks.asyncEvent = recordEvent;
    callbacks.crc = chipCrc;
    callbacks.crcType = 1;
    callbacks.ackTimeout = 200;
    callbacks.platform = 0x00;
    callbacks.deviceType = 0x05;
    callbacks.print = std::printf;
    return callbacks;
}

class PortOnSimulatedCascade : public ::testing::Test {
protected:
    PortOnSimulatedCascade()
        : chips{SimChip(0, {}), SimChip(1, {}), SimChip(2, {}), SimChip(3, {})},
          board({&chips[0], &chips[1], &chips[2], &chips[3]})
    {}

    void TearDown() override
    {
        // Polling stops first, while the board and chips still exist. The port is then moved off
        // this fixture's board, which is about to be destroyed.
        rlsStopIrqPollingThread();
        rlsCloseBoardControl();
        rlsUseBoard(linuxBoard());
    }

    // The board keeps pointers to these chips. Declared first, they are built before it and
    // destroyed after it.
    std::array<SimChip, 4> chips;
    SimulatedBoard board;
};

TEST_F(PortOnSimulatedCascade, BoardBringUpThenTheLibraryReachesEveryChip)
{
    // The board must be chosen before the GPIO and I2C opens that go to it, and board control must
    // be open before rlsFullReset() can write.
    ASSERT_EQ(rlsUseBoard(board), 0);
    ASSERT_EQ(rlsOpenGPIO(), 0);
    ASSERT_EQ(rlsDevicePowerOn(), 0);
    ASSERT_EQ(rlsInitDeviceContexts(), 0);
    ASSERT_EQ(rlsOpenBoardControl(), 0);
    ASSERT_EQ(rlsSOPControl(4), 0);
    for (std::uint8_t chip = 0; chip < 4; ++chip) {
        ASSERT_EQ(rlsFullReset(rlsGetDeviceContext(chip), 0), 0);
        ASSERT_EQ(rlsFullReset(rlsGetDeviceContext(chip), 1), 0);
    }

    // The maps hold one bit per chip: 1 is chip 0 alone, 0x0E is binary 1110 and adds chips 1 to
    // 3, and 0x0F below addresses all four.
    ASSERT_EQ(rlDevicePowerOn(1, cascadeCallbacks()), kMmwlOk);
    ASSERT_EQ(rlDeviceAddDevices(0x0E), kMmwlOk);
    for (int chip = 0; chip < 4; ++chip) {
        EXPECT_TRUE(eventLog.waitFor(chip, kMssPowerUp)) << "chip " << chip;
    }
    // Commands with replies: words out under chip select, replies in through the interrupt lines.
    ASSERT_EQ(rlDeviceRfStart(0x0F), kMmwlOk);
    for (int chip = 0; chip < 4; ++chip) {
        EXPECT_TRUE(eventLog.waitFor(chip, kBssPowerUp)) << "chip " << chip;
    }

    ASSERT_EQ(rlDevicePowerOff(), kMmwlOk);
    EXPECT_FALSE(board.spiOpen()) << "every chip closed its link";
}

}  // namespace
