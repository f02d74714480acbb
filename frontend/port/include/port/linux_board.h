#pragma once

#include "board/board.h"

// The board's real devices: the GPIO chip through libgpiod, spidev and i2c-dev.
class LinuxBoard : public Board {
public:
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
};

// The one instance the port uses unless another board is chosen.
LinuxBoard& linuxBoard();
