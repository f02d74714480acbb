/*
 * Drives the simulated board through its GPIO, SPI and I2C calls and reads the effect from the
 * fake chips behind it. The fixture opens the GPIO chip once, and its handle is needed for every
 * line access. Chip select, power and SOP go over GPIO lines, reset over the I2C expander and data
 * over SPI, so an SPI word reaches a chip only after select has set the lines. Socket 2 is left
 * empty to show what the board does with no chip there.
 */
#include "sim/board/simulated_board.h"
#include "board/board_wiring.h"
#include "sim/fake_chip.h"

#include <gtest/gtest.h>

namespace {

using kelvaro::sim::SimulatedBoard;
using Pins = FakeChip::Pins;
using Word = FakeChip::Word;

class SimulatedBoardTest : public ::testing::Test {
protected:
    SimulatedBoardTest() : board({&chips[0], &chips[1], nullptr, &chips[3]}) {}

    void SetUp() override
    {
        gpio = board.openGpioChip(kGpioChipName);
        // A fatal failure in SetUp keeps the test body from running with a null handle.
        ASSERT_NE(gpio, nullptr);
    }

    // A failed ASSERT here ends only this helper; the calling test carries on and is marked as
    // failed.
    void line(unsigned number, int level) { ASSERT_TRUE(board.setGpioLine(gpio, number, level, kGpioConsumer)); }

    int openSpiLink()
    {
        const int spi = board.openSpi(kSpiDevice);
        std::uint8_t mode = kSpiMode;
        std::uint8_t bits = kSpiBitsPerWord;
        EXPECT_TRUE(board.setSpiMode(spi, mode));
        EXPECT_TRUE(board.setSpiBitsPerWord(spi, bits));
        return spi;
    }

    // Puts the chip number on two lines, so 3 gives 1 and 1, and 2 gives 0 on bit 0 and 1 on bit
    // 1. The enable line is active low and comes last, once the number is complete.
    void select(int chip)
    {
        line(kChipSelectBit0Line, chip & 1);
        line(kChipSelectBit1Line, (chip >> 1) & 1);
        line(kChipSelectEnableLine, 0);
    }

    int expanderWrite(int i2c, std::uint8_t reg, std::uint8_t value)
    {
        const std::uint8_t command[2] = {reg, value};
        return board.writeI2c(i2c, command, 2);
    }

    // Declared before board because members are built in this order and the board's constructor
    // takes the chips' addresses.
    std::array<FakeChip, 4> chips;
    SimulatedBoard board;
    void* gpio = nullptr;
};

TEST_F(SimulatedBoardTest, ChipsStartUnpoweredAndOutOfReset)
{
    for (int chip : {0, 1, 3}) {
        // Pins holds power, reset and SOP mode, in that order.
        EXPECT_EQ(chips[chip].pinHistory(), (std::vector<Pins>{{false, false, 0}})) << chip;
    }
    EXPECT_TRUE(chips[2].pinHistory().empty()) << "an empty socket";
}

TEST_F(SimulatedBoardTest, PowerAndSopLinesReachEveryChip)
{
    line(kRadarPowerLine, 1);
    line(kSopLine0, 1);
    line(kSopLine2, 1);
    EXPECT_EQ(chips[3].pins(), (Pins{true, false, 5}));
    line(kSopLine2, 0);
    EXPECT_EQ(chips[0].pins(), (Pins{true, false, 4}));
    line(kSopLine1, 1);
    EXPECT_EQ(chips[1].pins(), (Pins{true, false, 0})) << "a combination the board does not use";
    line(kSopLine1, 1);
    EXPECT_EQ(chips[1].pinHistory().size(), 6u) << "setting a line to its level changes no pin";
}

// An output level counts only once the direction register has made the pin an output, and a low
// level then means reset. Writing the outputs first and the direction second shows both halves of
// that rule.
TEST_F(SimulatedBoardTest, ResetPinsFollowTheExpander)
{
    const int i2c = board.openI2c(kI2cDevice);
    ASSERT_GT(i2c, 0);
    ASSERT_TRUE(board.selectI2cSlave(i2c, kExpanderAddress));
    EXPECT_EQ(expanderWrite(i2c, kExpanderOutputPort1, 0x00), 2);
    EXPECT_FALSE(chips[3].pins().inReset) << "the pin is still an input";
    EXPECT_EQ(expanderWrite(i2c, kExpanderDirectionPort1, kExpanderDirectionValue1), 2);
    EXPECT_TRUE(chips[3].pins().inReset);
    EXPECT_FALSE(chips[0].pins().inReset);
    // 0xFF ^ 0x04 ^ 0x01 is 0xFA, so only bits 0 and 2 are low, which is enough to hold chip 3 in
    // reset.
    EXPECT_EQ(expanderWrite(i2c, kExpanderOutputPort1, 0xFF ^ 0x04 ^ 0x01), 2);
    EXPECT_TRUE(chips[3].pins().inReset);
    EXPECT_EQ(expanderWrite(i2c, kExpanderOutputPort1, 0xFF), 2);
    EXPECT_FALSE(chips[3].pins().inReset);
    EXPECT_EQ(board.expanderRegister(kExpanderDirectionPort1), kExpanderDirectionValue1);

    const std::uint8_t three[3] = {kExpanderOutputPort0, 0, 0};
    EXPECT_EQ(board.writeI2c(i2c, three, 3), -1);
    EXPECT_EQ(expanderWrite(i2c, 9, 0), -1) << "no such register";
    ASSERT_TRUE(board.selectI2cSlave(i2c, 0x20));
    EXPECT_EQ(expanderWrite(i2c, kExpanderOutputPort0, 0), -1) << "nobody at that address";
    // The three-byte write and the one to address 0x20 both aimed a 0 at this register, so 0xFF
    // shows that neither was stored.
    EXPECT_EQ(board.expanderRegister(kExpanderOutputPort0), 0xFF);
}

TEST_F(SimulatedBoardTest, SpiWordsGoToTheSelectedChip)
{
    const int spi = openSpiLink();
    const std::uint8_t word[2] = {0xA1, 0xB2};
    select(3);
    EXPECT_EQ(board.writeSpiWord(spi, word), 2);
    chips[3].queueRead({0x0C, 0x0D});
    std::uint8_t in[2] = {};
    EXPECT_EQ(board.readSpiWord(spi, in), 2);
    EXPECT_EQ(in[0], 0x0C);
    EXPECT_EQ(in[1], 0x0D);
    EXPECT_EQ(chips[3].written(), (std::vector<Word>{{0xA1, 0xB2}}));

    select(2);
    EXPECT_EQ(board.writeSpiWord(spi, word), 2) << "the bus clocks with an empty socket";
    EXPECT_EQ(board.readSpiWord(spi, in), 2);
    EXPECT_EQ(in[0], 0xFF) << "nobody drives the data line";
    line(kChipSelectEnableLine, 1);
    EXPECT_EQ(board.selectedChip(), -1);
    EXPECT_EQ(board.writeSpiWord(spi, word), 2);
    for (const FakeChip& chip : chips) {
        // Chip 3 got the first word. The writes to the empty socket and with the enable line high
        // must not have landed on any chip.
        EXPECT_LE(chip.written().size(), 1u);
    }
}

TEST_F(SimulatedBoardTest, SpiNeedsTheLinkSettingsTheChipsSpeak)
{
    const int spi = board.openSpi(kSpiDevice);
    ASSERT_GT(spi, 0);
    EXPECT_EQ(board.openSpi(kSpiDevice), -1) << "already open";
    std::uint8_t word[2] = {};
    // A freshly opened link refuses words until the settings have been made, here and again after
    // closeSpi.
    EXPECT_EQ(board.writeSpiWord(spi, word), -1) << "8-bit words after open";
    std::uint8_t mode = kSpiMode;
    std::uint8_t bits = kSpiBitsPerWord;
    std::uint32_t hz = kSpiMaxSpeedHz;
    ASSERT_TRUE(board.setSpiMode(spi, mode));
    ASSERT_TRUE(board.setSpiBitsPerWord(spi, bits));
    ASSERT_TRUE(board.setSpiMaxSpeed(spi, hz));
    EXPECT_EQ(hz, kSpiMaxSpeedHz);
    EXPECT_EQ(board.writeSpiWord(spi, word), 2);
    board.closeSpi(spi);
    EXPECT_EQ(board.writeSpiWord(spi, word), -1);
    EXPECT_EQ(board.openSpi("/dev/spidev0.0"), -1);
}

TEST_F(SimulatedBoardTest, InterruptLinesShowTheChipsRequests)
{
    chips[1].raiseIrq(true);
    for (int chip = 0; chip < kChipCount; ++chip) {
        // Starting from -1 exposes a call that reports success without storing a level, since only
        // 0 and 1 are accepted below.
        int level = -1;
        ASSERT_TRUE(board.getGpioLine(gpio, kHostIrqLines[chip], kGpioConsumer, level));
        EXPECT_EQ(level, chip == 1 ? 1 : 0) << chip;
    }
}

TEST_F(SimulatedBoardTest, LinesNeedTheOpenChip)
{
    int level = 0;
    EXPECT_EQ(board.openGpioChip("gpiochip0"), nullptr);
    EXPECT_FALSE(board.setGpioLine(gpio, SimulatedBoard::kLineCount, 1, kGpioConsumer));
    board.closeGpioChip(gpio);
    // The old handle is refused for both writing and reading once the chip has been closed.
    EXPECT_FALSE(board.setGpioLine(gpio, kRadarPowerLine, 1, kGpioConsumer));
    EXPECT_FALSE(board.getGpioLine(gpio, kHostIrqLines[0], kGpioConsumer, level));
}

}  // namespace
