#pragma once

// Process-wide state shared by the port's units.

#include "board/board.h"
#include "board/board_wiring.h"
#include "port/device_context.h"
#include "port/linux_board.h"

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

struct PortState {
    Board* board = &linuxBoard();
    DeviceContext contexts[kChipCount] = {};
    std::atomic<void*> gpioChip{nullptr};  // genericGPIOHandle
    // Lock objects, created on first use. The GPIO lock changes only while no polling thread runs; the
    // SPI lock only under spiClosedMutex.
    void* gpioLock = nullptr;           // gBorrinGPIOMutex
    void* spiLock = nullptr;            // gBorrinSpiMutex
    std::atomic<int> spiDescriptor{0};  // 0: not open
    int spiUseCount = 0;                // chips with the link open; the device closes when it drops to 0
    pthread_mutex_t spiClosedMutex = PTHREAD_MUTEX_INITIALIZER;
    bool spiClosed = false;             // set by the first close, for good; under spiClosedMutex
    std::atomic<int> i2cDescriptor{0};  // 0: not open
    pthread_t pollingThread = {};
    std::atomic<std::uint32_t> pollingThreadRunning{0};
    std::atomic<bool> pollingThreadStop{false};
};

PortState& portState();

// Prints "0x", the bytes in memory order and a newline.
void printHandleBytes(const void* bytes, std::size_t size);
