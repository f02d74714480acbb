#include "chip_client/chip_status.h"

#include <chrono>
#include <thread>

pthread_mutex_t gStatusLock = PTHREAD_MUTEX_INITIALIZER;
std::uint8_t gMonitoringReport[kMonitoringReportBytes];

namespace {

std::uint8_t gStatus[static_cast<int>(StatusByte::Count)];

std::uint8_t& statusByte(StatusByte status)
{
    return gStatus[static_cast<int>(status)];
}

}  // namespace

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
            if ((statusByte(StatusByte::BssCpuFault) & map) != 0 || read >= reads) {
                return false;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
