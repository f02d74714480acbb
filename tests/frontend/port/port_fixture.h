#pragma once

#include "port/linux_board.h"
#include "port/port_board.h"
#include "port/rls_port.h"
#include "sim/board/simulated_board.h"
#include "sim/fake_chip.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

// The simulated board with a switch for every device failure the port must report, and a record of
// the I2C commands.
class FaultyBoard : public kelvaro::sim::SimulatedBoard {
public:
    using SimulatedBoard::SimulatedBoard;

    bool failSpiOpen = false;
    bool failI2cOpen = false;
    bool failI2cSlave = false;
    int i2cWritesBeforeFailure = -1;
    int spiWordWriteResult = 2;  // what a word write reports when not 2
    int spiWordReadResult = 2;   // what a word read reports when not 2
    std::vector<std::array<std::uint8_t, 2>> i2cCommands;
    int spiOpens = 0;
    std::function<void()> beforeWordRead;  // runs on the reading thread

    int openSpi(const char* device) override
    {
        ++spiOpens;
        return failSpiOpen ? -1 : SimulatedBoard::openSpi(device);
    }
    int openI2c(const char* device) override { return failI2cOpen ? -1 : SimulatedBoard::openI2c(device); }
    bool selectI2cSlave(int descriptor, int address) override
    {
        return !failI2cSlave && SimulatedBoard::selectI2cSlave(descriptor, address);
    }
    int writeI2c(int descriptor, const std::uint8_t* bytes, std::size_t length) override
    {
        if (i2cWritesBeforeFailure == 0) {
            return 1;
        }
        if (i2cWritesBeforeFailure > 0) {
            --i2cWritesBeforeFailure;
        }
        if (length == 2) {
            i2cCommands.push_back({bytes[0], bytes[1]});
        }
        return SimulatedBoard::writeI2c(descriptor, bytes, length);
    }
    int readSpiWord(int descriptor, std::uint8_t word[2]) override
    {
        if (beforeWordRead) {
            beforeWordRead();
        }
        const int result = SimulatedBoard::readSpiWord(descriptor, word);
        return spiWordReadResult != 2 ? spiWordReadResult : result;
    }
    int writeSpiWord(int descriptor, const std::uint8_t word[2]) override
    {
        const int result = SimulatedBoard::writeSpiWord(descriptor, word);
        return spiWordWriteResult != 2 ? spiWordWriteResult : result;
    }
};

// The port on a simulated board with four fake chips, its contexts filled and the GPIO chip open;
// stopped and put back on the Linux board afterwards.
class PortTest : public ::testing::Test {
protected:
    PortTest() : board({&chips[0], &chips[1], &chips[2], &chips[3]}) {}

    void SetUp() override
    {
        ASSERT_EQ(rlsUseBoard(board), 0);
        rlsInitDeviceContexts();
        ASSERT_EQ(rlsOpenGPIO(), 0);
    }

    void TearDown() override
    {
        rlsStopIrqPollingThread();
        rlsCloseBoardControl();
        rlsUseBoard(linuxBoard());
    }

    DeviceContext* context(std::uint8_t index) { return rlsGetDeviceContext(index); }

    std::array<FakeChip, 4> chips;
    FaultyBoard board;
};

// Waits until the condition holds, for at most a generous while; false when it never did.
inline bool eventually(const std::function<bool()>& condition)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > giveUp) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

inline bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}
