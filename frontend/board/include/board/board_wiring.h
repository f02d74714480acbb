#pragma once

// How the radar board is wired to the computer: the GPIO lines, the SPI link to the four chips and the
// I2C port expander that holds their reset pins. The port drives these and the simulated board decodes
// them, so both read them from here.

#include <cstdint>

constexpr int kChipCount = 4;

constexpr const char* kGpioChipName = "gpiochip4";
constexpr const char* kGpioConsumer = "RLS_TX2_BORRIN";

// Chip select: a 2-bit address of the chip and an active-low enable.
constexpr unsigned kChipSelectBit0Line = 0;
constexpr unsigned kChipSelectBit1Line = 1;
constexpr unsigned kChipSelectEnableLine = 7;

constexpr unsigned kSopLine0 = 8;
constexpr unsigned kSopLine1 = 9;
constexpr unsigned kSopLine2 = 6;

constexpr unsigned kRadarPowerLine = 12;

// Host-interrupt output of chips 0 to 3; high while the chip has a message for the host.
constexpr unsigned kHostIrqLines[kChipCount] = {4, 5, 2, 3};

// Levels of SOP_LINE_0, SOP_LINE_1 and SOP_LINE_2 for the SOP modes the board can set.
struct SopLevels {
    int mode;
    int line0;
    int line1;
    int line2;
};
constexpr SopLevels kSopModes[] = {{4, 1, 0, 0}, {5, 1, 0, 1}};

constexpr const char* kSpiDevice = "/dev/spidev3.0";
constexpr std::uint8_t kSpiMode = 0;
constexpr std::uint8_t kSpiBitsPerWord = 16;
constexpr std::uint32_t kSpiMaxSpeedHz = 3000000;

constexpr const char* kI2cDevice = "/dev/i2c-1";
constexpr int kExpanderAddress = 0x74;

// The expander's output and direction registers for its two 8-bit ports; a pin whose direction bit is
// 0 is an output. The two configuration writes make the four reset pins outputs.
constexpr std::uint8_t kExpanderOutputPort0 = 0x02;
constexpr std::uint8_t kExpanderOutputPort1 = 0x03;
constexpr std::uint8_t kExpanderDirectionPort0 = 0x06;
constexpr std::uint8_t kExpanderDirectionPort1 = 0x07;
constexpr std::uint8_t kExpanderDirectionValue0 = 0xAF;
constexpr std::uint8_t kExpanderDirectionValue1 = 0xFA;

// Each chip's reset pin (active low) on the expander: its output register and its bit.
struct ExpanderResetPin {
    std::uint8_t outputRegister;
    std::uint8_t bit;
};
constexpr ExpanderResetPin kExpanderResetPins[kChipCount] = {{kExpanderOutputPort0, 0x10},
                                                             {kExpanderOutputPort0, 0x40},
                                                             {kExpanderOutputPort1, 0x01},
                                                             {kExpanderOutputPort1, 0x04}};
