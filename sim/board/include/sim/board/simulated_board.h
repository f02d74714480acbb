#pragma once

#include "board/board.h"
#include "board/board_wiring.h"
#include "sim/chip_endpoint.h"

#include <array>
#include <cstdint>
#include <mutex>

namespace kelvaro::sim {

// The radar board without hardware: the GPIO chip with its lines, the SPI bus routed to the chip that
// chip select names, and the I2C expander with the reset pins. Each chip gets its pins from the power
// line, the SOP lines and its reset bit, and drives its host-interrupt line. A null chip is an empty
// socket: nothing answers, its interrupt line stays low. Thread-safe.
class SimulatedBoard : public Board {
public:
    static constexpr unsigned kLineCount = 13;

    explicit SimulatedBoard(const std::array<ChipEndpoint*, kChipCount>& chips);

    void* openGpioChip(const char* name) override;
    void closeGpioChip(void* chip) override;
    bool setGpioLine(void* chip, unsigned line, int value, const char* consumer) override;
    bool getGpioLine(void* chip, unsigned line, const char* consumer, int& value) override;

    int openSpi(const char* device) override;
    void closeSpi(int descriptor) override;
    bool setSpiMode(int descriptor, std::uint8_t& mode) override;
    bool setSpiBitsPerWord(int descriptor, std::uint8_t& bits) override;
    bool setSpiMaxSpeed(int descriptor, std::uint32_t& hz) override;
    int readSpiWord(int descriptor, std::uint8_t word[2]) override;
    int writeSpiWord(int descriptor, const std::uint8_t word[2]) override;

    int openI2c(const char* device) override;
    void closeI2c(int descriptor) override;
    bool selectI2cSlave(int descriptor, int address) override;
    int writeI2c(int descriptor, const std::uint8_t* bytes, std::size_t length) override;

    // What the board shows from outside: a line's level, an expander register, the chip that chip
    // select names (-1 while the enable is high), whether the SPI and I2C devices are open.
    int lineLevel(unsigned line) const;
    std::uint8_t expanderRegister(std::uint8_t reg) const;
    int selectedChip() const;
    bool spiOpen() const;
    bool i2cOpen() const;

    // SPI descriptor and I2C descriptor the board hands out.
    static constexpr int kSpiDescriptor = 30;
    static constexpr int kI2cDescriptor = 31;

private:
    struct Pins {
        bool powered;
        bool inReset;
        int sopMode;
        bool operator!=(const Pins& other) const
        {
            return powered != other.powered || inReset != other.inReset || sopMode != other.sopMode;
        }
    };

    Pins pinsOf(int chip) const;
    void updatePins();
    int selectedChipLocked() const;
    bool isGpioChip(void* chip) const;
    bool spiLinkReady(int descriptor) const;

    const std::array<ChipEndpoint*, kChipCount> chips_;
    mutable std::mutex mutex_;
    bool gpioOpen_ = false;
    std::array<int, kLineCount> lines_{};
    bool spiOpen_ = false;
    std::uint8_t spiMode_ = 0;
    std::uint8_t spiBitsPerWord_ = 8;
    bool i2cOpen_ = false;
    int i2cAddress_ = 0;
    // Registers 0 to 7 of the expander; outputs high and every pin an input at power-up.
    std::array<std::uint8_t, 8> expander_{0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF};
    std::array<Pins, kChipCount> pins_{};
};

}  // namespace kelvaro::sim
