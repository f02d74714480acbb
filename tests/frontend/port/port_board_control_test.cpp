/*
 * Checks how resets reach the chips over I2C and which code each failure gives. The fixture builds
 * on the simulated board of PortTest, opens board control and then drops the commands recorded so
 * far. The tests call rlsFullReset() with 0 to assert and 1 to release, and compare the console
 * text, the recorded I2C bytes and the chips' reset pins.
 */
#include "board/board_wiring.h"
#include "port_fixture.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;
using Command = std::array<std::uint8_t, 2>;

class PortBoardControl : public PortTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because it puts the port on the simulated board; opening
        // board control earlier would not use it.
        PortTest::SetUp();
        ASSERT_EQ(rlsOpenBoardControl(), 0);
        board.i2cCommands.clear();
    }
};

TEST_F(PortBoardControl, ResetOfEachChipWritesItsExpanderBytes)
{
    const struct {
        std::uint8_t chip;
        // The first byte is the register and the second its value, where a cleared bit holds a
        // chip in reset. Chips 0 and 1 share register 0x02, chips 2 and 3 share 0x03.
        Command assert;
        const char* assertLines;
        const char* releaseLines;
    } cases[] = {
        {0,
         {0x02, 0xEF},
         "|RESET Device [0] with cmd[1]: EF\n|Write cmd: 0x2 0xef\n",
         "|Pull Device [0] out of RESET with cmd[1]: FF\n|Write cmd: 0x2 0xff\n"},
        {1,
         {0x02, 0xBF},
         "|RESET Device [1] with cmd[1]: BF\n|Write cmd: 0x2 0xbf\n",
         "|Pull Device [1] out of RESET with cmd[1]: FF\n|Write cmd: 0x2 0xff\n"},
        {2,
         {0x03, 0xFE},
         "|RESET Device [2] with cmd[1]: FE\n|Write cmd: 0x3 0xfe\n",
         "|Pull Device [2] out of RESET with cmd[1]: FF\n|Write cmd: 0x3 0xff\n"},
        {3,
         {0x03, 0xFB},
         "|RESET Device [3] with cmd[1]: FB\n|Write cmd: 0x3 0xfb\n",
         "|Pull Device [3] out of RESET with cmd[1]: FF\n|Write cmd: 0x3 0xff\n"},
    };
    for (const auto& c : cases) {
        board.i2cCommands.clear();
        CaptureStdout();
        ASSERT_EQ(rlsFullReset(context(c.chip), 0), 0);
        std::string out = GetCapturedStdout();
        EXPECT_TRUE(contains(out, "Full Reset for Device: " + std::to_string(c.chip) + "...\n")) << out;
        EXPECT_TRUE(contains(out, c.assertLines)) << out;
        EXPECT_TRUE(chips[c.chip].pins().inReset);
        // The reset bit is the inverse of the value written: 0xEF gives 0x10 for chip 0. The cast
        // drops the high bits that ~ sets after promotion to int.
        EXPECT_EQ(rlsGetResetBit(c.chip), static_cast<std::uint8_t>(~c.assert[1]));

        CaptureStdout();
        ASSERT_EQ(rlsFullReset(context(c.chip), 1), 0);
        out = GetCapturedStdout();
        EXPECT_TRUE(contains(out, c.releaseLines)) << out;
        EXPECT_FALSE(chips[c.chip].pins().inReset);

        const Command release{c.assert[0], 0xFF};
        // Both calls write the same two commands to 0x06 and 0x07 before the reset byte, so one
        // assert and release makes six.
        EXPECT_EQ(board.i2cCommands,
                  (std::vector<Command>{{0x06, 0xAF}, {0x07, 0xFA}, c.assert, {0x06, 0xAF}, {0x07, 0xFA}, release}));
    }
}

// Asserting one chip drives its neighbour on the same register high; releasing frees both.
TEST_F(PortBoardControl, ChipsSharingARegisterShareTheRelease)
{
    ASSERT_EQ(rlsFullReset(context(0), 0), 0);
    // This writes 0xBF to register 0x02. Bit 4 is set in it, which frees chip 0 again after the
    // 0xEF before.
    ASSERT_EQ(rlsFullReset(context(1), 0), 0);
    EXPECT_FALSE(chips[0].pins().inReset);
    EXPECT_TRUE(chips[1].pins().inReset);
    EXPECT_FALSE(chips[2].pins().inReset);
    ASSERT_EQ(rlsFullReset(context(0), 1), 0);
    EXPECT_FALSE(chips[1].pins().inReset);
}

TEST_F(PortBoardControl, FailuresGiveTheirCodes)
{
    // The two leading commands pass and the third, the reset byte itself, fails. Zero below fails
    // the first write already, and -1 turns the failure off.
    board.i2cWritesBeforeFailure = 2;
    CaptureStdout();
    EXPECT_EQ(rlsFullReset(context(2), 0), -2);
    EXPECT_TRUE(contains(GetCapturedStdout(), "Failed to write to the i2c bus.\n"));
    board.i2cWritesBeforeFailure = 0;
    EXPECT_EQ(rlsFullReset(context(2), 1), -2);
    board.i2cWritesBeforeFailure = -1;
    EXPECT_EQ(rlsFullReset(nullptr, 0), -7);

    // The copy keeps the port's own context intact. Index 4 is one past the last chip and gives
    // the same -2 as a failed write, so only the message tells them apart.
    DeviceContext stray = *context(0);
    stray.deviceIndex = 4;
    CaptureStdout();
    EXPECT_EQ(rlsFullReset(&stray, 0), -2);
    EXPECT_TRUE(contains(GetCapturedStdout(), "Invalid device index: 4\n"));

    rlsCloseBoardControl();
    EXPECT_FALSE(board.i2cOpen());
    CaptureStdout();
    EXPECT_EQ(rlsFullReset(context(0), 0), -1);
    EXPECT_EQ(GetCapturedStdout(), "Error: I2C Board Control Handle is zero!\n");
}

TEST_F(PortBoardControl, OpenFailuresAreReported)
{
    // The fixture has already opened the bus, so it is closed to start from nothing.
    rlsCloseBoardControl();
    board.failI2cOpen = true;
    CaptureStdout();
    EXPECT_EQ(rlsOpenBoardControl(), -1);
    EXPECT_EQ(GetCapturedStdout(), "Opening I2C device: /dev/i2c-1\nFailed to open the I2C bus device.");
    EXPECT_EQ(rlsFullReset(context(0), 0), -1);

    board.failI2cOpen = false;
    board.failI2cSlave = true;
    CaptureStdout();
    EXPECT_EQ(rlsOpenBoardControl(), -1);
    EXPECT_TRUE(contains(GetCapturedStdout(), "Failed to acquire bus access and/or talk to slave.\n"));
    EXPECT_TRUE(board.i2cOpen()) << "the descriptor stays open";
}

}  // namespace
