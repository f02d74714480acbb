/*
 * Drives the port's GPIO calls against a fake board and checks the line levels, return codes and
 * printed text they leave behind. Each fixture test calls rls functions and then reads the outcome
 * back from board or chips, which carry the state between the two sides. Stopping the polling
 * thread also closes the GPIO chip and removes its lock, so tests use that call to reach the
 * failure codes. The last test has no fixture: it runs on the Linux board and skips itself where
 * one of three device nodes exists.
 */
#include "board/board_wiring.h"
#include "port_fixture.h"

#include <sys/stat.h>

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

class PortGpio : public PortTest {};

TEST_F(PortGpio, ChipSelectDrivesTheAddressAndEnableLines)
{
    // The low bit of the index goes to the bit 0 line and the next one to bit 1: index 2 gives
    // levels 0 and 1.
    const struct {
        std::uint8_t index;
        int bit0;
        int bit1;
    } cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 1}, {3, 1, 1}};
    for (const auto& c : cases) {
        // Raised before each select, so the 0 expected afterwards can only come from the call and
        // not from the previous round.
        board.setGpioLine(&board, kChipSelectEnableLine, 1, "test");
        ASSERT_EQ(rlsSelectSpiDevice(c.index), 0);
        EXPECT_EQ(board.lineLevel(kChipSelectBit0Line), c.bit0) << int(c.index);
        EXPECT_EQ(board.lineLevel(kChipSelectBit1Line), c.bit1) << int(c.index);
        EXPECT_EQ(board.lineLevel(kChipSelectEnableLine), 0) << int(c.index);
        EXPECT_EQ(board.selectedChip(), c.index);
    }
}

TEST_F(PortGpio, ChipSelectOfAnInvalidIndexTouchesNoLine)
{
    // Chip 3 is selected first because 4 cut down to two bits would be 0: a select that let the
    // bad index through would move away from 3.
    ASSERT_EQ(rlsSelectSpiDevice(3), 0);
    CaptureStdout();
    EXPECT_EQ(rlsSelectSpiDevice(4), -5);
    EXPECT_EQ(GetCapturedStdout(), "ERROR: Invalid Device ID: [4]\n");
    EXPECT_EQ(board.selectedChip(), 3);
}

TEST_F(PortGpio, SopModesSetTheThreeLinesInOrder)
{
    const struct {
        std::uint32_t mode;
        int result;
        int line0;
        int line1;
        int line2;
    } cases[] = {{4, 0, 1, 0, 0}, {5, 0, 1, 0, 1}, {6, -8, 0, 0, 0}};
    for (const auto& c : cases) {
        for (unsigned line : {kSopLine0, kSopLine1, kSopLine2}) {
            board.setGpioLine(&board, line, 0, "test");
        }
        CaptureStdout();
        EXPECT_EQ(rlsSOPControl(c.mode), c.result) << c.mode;
        const std::string out = GetCapturedStdout();
        EXPECT_TRUE(contains(out, "rlsSOPControl: genericGPIOHandle: ")) << out;
        // Compared with the result, so the three messages must appear in this order on success and
        // must not appear so on a refusal.
        EXPECT_EQ(contains(out, "Set SOP_LINE_0\nSet SOP_LINE_1\nSet SOP_LINE_2\n"), c.result == 0) << out;
        EXPECT_EQ(board.lineLevel(kSopLine0), c.line0) << c.mode;
        EXPECT_EQ(board.lineLevel(kSopLine1), c.line1) << c.mode;
        EXPECT_EQ(board.lineLevel(kSopLine2), c.line2) << c.mode;
    }
}

TEST_F(PortGpio, PowerLineFollowsPowerOnAndOff)
{
    ASSERT_EQ(rlsDevicePowerOn(), 0);
    EXPECT_EQ(board.lineLevel(kRadarPowerLine), 1);
    EXPECT_TRUE(chips[2].pins().powered);
    ASSERT_EQ(rlsDevicePowerOff(), 0);
    EXPECT_EQ(board.lineLevel(kRadarPowerLine), 0);
    EXPECT_FALSE(chips[2].pins().powered);
}

TEST_F(PortGpio, LinesReadAndWriteThroughTheOpenChip)
{
    void* chip = &board;
    EXPECT_EQ(rlsSetGPIOLine(chip, 9, 1), 0);
    EXPECT_EQ(rlsGetGPIOLine(chip, 9), 1);
    chips[1].raiseIrq(true);
    EXPECT_EQ(rlsGetGPIOLine(chip, kHostIrqLines[1]), 1);
    // Writing and reading a missing line give different codes, and the read's -10 is the same one
    // that a missing lock gives.
    EXPECT_EQ(rlsSetGPIOLine(chip, 40, 1), -2) << "a line the chip does not have";
    EXPECT_EQ(rlsGetGPIOLine(chip, 40), -10);
    EXPECT_EQ(rlsSetGPIOLine(nullptr, 9, 1), -2) << "no chip";
}

TEST_F(PortGpio, WithoutTheGpioLockEveryLineAccessFails)
{
    rlsStopIrqPollingThread();
    CaptureStdout();
    EXPECT_EQ(rlsDevicePowerOn(), -10);
    EXPECT_EQ(rlsGetGPIOLine(&board, 4), -10);
    EXPECT_EQ(rlsSOPControl(4), -7) << "the GPIO chip is closed";
    EXPECT_EQ(rlsSelectSpiDevice(1), -10);
    const std::string out = GetCapturedStdout();
    EXPECT_TRUE(contains(out, "** ERROR: rlsSetGPIOLine: Could not acquire GPIO lock\n")) << out;
    EXPECT_TRUE(contains(out, "** ERROR: rlsGetGPIOLine: could not acquire GPIO lock\n")) << out;
    EXPECT_TRUE(contains(out, "Error Setting CS_CTRL_1\n")) << out;
}

TEST_F(PortGpio, OpeningAnotherChipNameFails)
{
    // Closes the GPIO chip in use, so the open below has to go through the new board.
    rlsStopIrqPollingThread();
    struct NoGpioChip : FaultyBoard {
        using FaultyBoard::FaultyBoard;
        void* openGpioChip(const char*) override { return nullptr; }
    } noChip({nullptr, nullptr, nullptr, nullptr});
    ASSERT_EQ(rlsUseBoard(noChip), 0);
    CaptureStdout();
    EXPECT_EQ(rlsOpenGPIO(), -1);
    EXPECT_TRUE(contains(GetCapturedStdout(), "Opening GPIO Interface gpiochip4\nOpen chip failed\n"));
    // noChip ends with this test, so the fixture's board goes back in while noChip still exists.
    rlsUseBoard(board);
}

bool exists(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0;
}

// On a machine without the radar board the Linux devices are absent and the port says so.
TEST(PortLinuxBoard, FailsCleanlyWithoutTheBoard)
{
    if (exists("/dev/gpiochip4") || exists("/dev/spidev3.0") || exists("/dev/i2c-1")) {
        GTEST_SKIP() << "this machine has board devices; the test must not touch them";
    }
    ASSERT_EQ(rlsUseBoard(linuxBoard()), 0);
    // No fixture has prepared the port here, so the test chooses the board and sets up the
    // contexts itself.
    rlsInitDeviceContexts();
    CaptureStdout();
    EXPECT_EQ(rlsOpenGPIO(), -1);
    EXPECT_EQ(rlsOpenBoardControl(), -1);
    EXPECT_EQ(rlsCommIfOpen(0), nullptr);
    EXPECT_EQ(rlsFullReset(rlsGetDeviceContext(0), 0), -1);
    const std::string out = GetCapturedStdout();
    for (const char* line : {"Opening GPIO Interface gpiochip4\nOpen chip failed\n",
                             "Opening I2C device: /dev/i2c-1\nFailed to open the I2C bus device.",
                             "SPI Device Handle: -1\nCould not open SPI device\nSPI Port Open error\n",
                             "Error: I2C Board Control Handle is zero!\n"}) {
        EXPECT_TRUE(contains(out, line)) << line << "\n" << out;
    }
    rlsStopIrqPollingThread();
}

}  // namespace
