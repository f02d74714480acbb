/*
 * Carries out the Board operations with libgpiod and Linux device calls, holding no state of its
 * own. A GPIO chip travels as an opaque pointer, SPI and I2C devices as file descriptors, and the
 * caller must hand each back to the matching close. Failures are returned as null, false or a
 * negative number, and nothing is printed here.
 */
#include "port/linux_board.h"

#include <fcntl.h>
#include <gpiod.h>
#include <linux/i2c-dev.h>
#include <linux/spi/spidev.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

template <typename Value>
bool writeAndReadBack(int descriptor, unsigned long writeRequest, unsigned long readRequest, Value& value)
{
    // The second request overwrites value, so the caller learns the setting the driver holds.
    // Value must have the size the requests expect: one byte for mode and word size, four for
    // speed.
    return ioctl(descriptor, writeRequest, &value) != -1 && ioctl(descriptor, readRequest, &value) != -1;
}

}  // namespace

void* LinuxBoard::openGpioChip(const char* name)
{
    return gpiod_chip_open_by_name(name);
}

void LinuxBoard::closeGpioChip(void* chip)
{
    gpiod_chip_close(static_cast<gpiod_chip*>(chip));
}

bool LinuxBoard::setGpioLine(void* chip, unsigned line, int value, const char* consumer)
{
    gpiod_line* gpioLine = gpiod_chip_get_line(static_cast<gpiod_chip*>(chip), line);
    if (gpioLine == nullptr) {
        return false;
    }
    if (gpiod_line_request_output(gpioLine, consumer, 0) != 0) {
        return false;
    }
    // The result is kept so that the line is released whether or not the set worked; a line still
    // requested would make the next request fail.
    const bool set = gpiod_line_set_value(gpioLine, value) == 0;
    gpiod_line_release(gpioLine);
    return set;
}

bool LinuxBoard::getGpioLine(void* chip, unsigned line, const char* consumer, int& value)
{
    gpiod_line* gpioLine = gpiod_chip_get_line(static_cast<gpiod_chip*>(chip), line);
    if (gpioLine == nullptr) {
        return false;
    }
    if (gpiod_line_request_input(gpioLine, consumer) != 0) {
        return false;
    }
    // libgpiod gives -1 on failure, so value is a valid level only when the method returns true.
    value = gpiod_line_get_value(gpioLine);
    gpiod_line_release(gpioLine);
    return value >= 0;
}

int LinuxBoard::openSpi(const char* device)
{
    return open(device, O_RDWR | O_CLOEXEC);
}

void LinuxBoard::closeSpi(int descriptor)
{
    close(descriptor);
}

bool LinuxBoard::setSpiMode(int descriptor, std::uint8_t& mode)
{
    return writeAndReadBack(descriptor, SPI_IOC_WR_MODE, SPI_IOC_RD_MODE, mode);
}

bool LinuxBoard::setSpiBitsPerWord(int descriptor, std::uint8_t& bits)
{
    return writeAndReadBack(descriptor, SPI_IOC_WR_BITS_PER_WORD, SPI_IOC_RD_BITS_PER_WORD, bits);
}

bool LinuxBoard::setSpiMaxSpeed(int descriptor, std::uint32_t& hz)
{
    return writeAndReadBack(descriptor, SPI_IOC_WR_MAX_SPEED_HZ, SPI_IOC_RD_MAX_SPEED_HZ, hz);
}

int LinuxBoard::readSpiWord(int descriptor, std::uint8_t word[2])
{
    // Returns the byte count: 2 for a full word, less for a short read, -1 on error.
    return static_cast<int>(read(descriptor, word, 2));
}

int LinuxBoard::writeSpiWord(int descriptor, const std::uint8_t word[2])
{
    return static_cast<int>(write(descriptor, word, 2));
}

int LinuxBoard::openI2c(const char* device)
{
    return open(device, O_RDWR | O_CLOEXEC);
}

void LinuxBoard::closeI2c(int descriptor)
{
    close(descriptor);
}

bool LinuxBoard::selectI2cSlave(int descriptor, int address)
{
    // The address sticks to the descriptor, so this must come before writeI2c, which names no
    // slave.
    return ioctl(descriptor, I2C_SLAVE, address) >= 0;
}

int LinuxBoard::writeI2c(int descriptor, const std::uint8_t* bytes, std::size_t length)
{
    return static_cast<int>(write(descriptor, bytes, length));
}

LinuxBoard& linuxBoard()
{
    // Built on the first call, so it is ready even when another static object's initialiser, such
    // as PortState's, asks for it.
    static LinuxBoard board;
    return board;
}
