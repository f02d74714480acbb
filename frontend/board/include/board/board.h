#pragma once

// The devices under the platform port: GPIO lines, SPI words and I2C writes. The port holds every lock,
// print, code and byte exchange above this interface, so the Linux devices and the simulated board run
// the same port code. Descriptors are positive; a failed open gives -1.

#include <cstddef>
#include <cstdint>

class Board {
public:
    virtual ~Board() = default;

    // Null when the chip cannot be opened.
    virtual void* openGpioChip(const char* name) = 0;
    virtual void closeGpioChip(void* chip) = 0;
    // One line access: get the line, request it (an output first at 0), set or read it, release it.
    virtual bool setGpioLine(void* chip, unsigned line, int value, const char* consumer) = 0;
    virtual bool getGpioLine(void* chip, unsigned line, const char* consumer, int& value) = 0;

    virtual int openSpi(const char* device) = 0;
    virtual void closeSpi(int descriptor) = 0;
    // Each writes its setting and reads it back into the same argument.
    virtual bool setSpiMode(int descriptor, std::uint8_t& mode) = 0;
    virtual bool setSpiBitsPerWord(int descriptor, std::uint8_t& bits) = 0;
    virtual bool setSpiMaxSpeed(int descriptor, std::uint32_t& hz) = 0;
    // One 16-bit word in wire order; the number of bytes moved, or -1.
    virtual int readSpiWord(int descriptor, std::uint8_t word[2]) = 0;
    virtual int writeSpiWord(int descriptor, const std::uint8_t word[2]) = 0;

    virtual int openI2c(const char* device) = 0;
    virtual void closeI2c(int descriptor) = 0;
    virtual bool selectI2cSlave(int descriptor, int address) = 0;
    // The number of bytes written, or -1.
    virtual int writeI2c(int descriptor, const std::uint8_t* bytes, std::size_t length) = 0;
};
