/*
 * Holds the single PortState the port's units share, and clears its GPIO, SPI and I2C parts when
 * another board is chosen.
 */
#include "port_state.h"

#include "port/osi_services.h"
#include "port/port_board.h"
#include "port/rls_port.h"

#include <cstdio>
#include <initializer_list>

PortState& portState()
{
    static PortState state;
    return state;
}

void printHandleBytes(const void* bytes, std::size_t size)
{
    std::printf("0x");
    for (std::size_t i = 0; i < size; ++i) {
        std::printf("%02x", static_cast<const unsigned char*>(bytes)[i]);
    }
    std::printf("\n");
}

void rlsPrintHandle(const void* handle)
{
    // Takes the parameter's own address, so the pointer's bytes are printed, not what it points
    // to. On a 64-bit little-endian machine 0x1234 prints as 0x3412000000000000.
    printHandleBytes(&handle, sizeof handle);
}

std::int32_t rlsUseBoard(Board& board)
{
    PortState& state = portState();
    if (state.pollingThreadRunning) {
        std::puts("rlsUseBoard: the host-interrupt polling thread still runs; stop it first");
        return -1;
    }
    state.board = &board;
    state.gpioChip = nullptr;
    // Null handles make the next use create new locks.
    for (void** lock : {&state.gpioLock, &state.spiLock}) {
        if (*lock != nullptr) {
            osiLockObjDelete(lock);
            *lock = nullptr;
        }
    }
    state.spiDescriptor = 0;
    state.spiUseCount = 0;
    pthread_mutex_lock(&state.spiClosedMutex);
    state.spiClosed = false;
    pthread_mutex_unlock(&state.spiClosedMutex);
    state.i2cDescriptor = 0;
    return 0;
}

bool rlsIrqPollingThreadRunning()
{
    return portState().pollingThreadRunning != 0;
}
