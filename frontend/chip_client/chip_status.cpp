/*
 * Keeps one byte per kind of status, one bit per chip, behind a single mutex. The plain functions
 * lock and then use the Locked ones; waiting is done by polling.
 */
#include "chip_client/chip_status.h"

#include "chip_client/frontend_state.h"

#include <pthread.h>

#include <chrono>
#include <thread>

namespace {

// Hands out a reference without locking, so the caller must hold the status lock while using it.
std::uint8_t& statusByte(StatusByte status)
{
    return frontendState().status.bits[static_cast<int>(status)];
}

}  // namespace

StatusLockGuard::StatusLockGuard()
{
    pthread_mutex_lock(&frontendState().statusLock);
}

StatusLockGuard::~StatusLockGuard()
{
    pthread_mutex_unlock(&frontendState().statusLock);
}

std::uint8_t readStatus(StatusByte status)
{
    StatusLockGuard lock;
    return statusByte(status);
}

void setStatusBitsLocked(StatusByte status, DeviceMap bits)
{
    statusByte(status) = static_cast<std::uint8_t>(statusByte(status) | bits);
}

void setStatusBits(StatusByte status, DeviceMap bits)
{
    StatusLockGuard lock;
    setStatusBitsLocked(status, bits);
}

void clearStatusBitsLocked(StatusByte status, DeviceMap bits)
{
    statusByte(status) = static_cast<std::uint8_t>(statusByte(status) & ~bits);
}

void clearStatusBits(StatusByte status, DeviceMap bits)
{
    StatusLockGuard lock;
    clearStatusBitsLocked(status, bits);
}

bool waitForStatusBits(StatusByte status, DeviceMap map, int reads)
{
    for (int read = 1;; ++read) {
        {
            StatusLockGuard lock;
            if ((statusByte(status) & map) == map) {
                return true;
            }
            // Tested after the success case, so bits already set win over a fault. With reads at 3
            // there are two sleeps, and the last read fails without one.
            if ((statusByte(StatusByte::BssCpuFault) & map) != 0 || read >= reads) {
                return false;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
