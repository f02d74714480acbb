#pragma once

// Per-chip status bits that the asynchronous-event callback sets on the
// polling thread and the configuration steps read, wait for and clear on the
// main thread, each access under the status lock. Bit n stands for chip n.

#include <mmwavelink/mmwl_client.h>

#include <cstdint>

enum class StatusByte {
    FrameStarted,
    RfInit,
    GpAdcReport,
    MssPowerUp,
    BssPowerUp,
    MssCpuFault,
    EsmFault,
    MssBootError,
    // A chip whose BSS has faulted answers no more waits.
    BssCpuFault,
    Count,
};

// Holds the status lock (in the front end's state); it also keeps CRC
// computations from overlapping.
class StatusLockGuard {
public:
    StatusLockGuard();
    ~StatusLockGuard();
    StatusLockGuard(const StatusLockGuard&) = delete;
    StatusLockGuard& operator=(const StatusLockGuard&) = delete;
};

std::uint8_t readStatus(StatusByte status);
void setStatusBits(StatusByte status, DeviceMap bits);
void clearStatusBits(StatusByte status, DeviceMap bits);

// The same, for callers that already hold the status lock.
void setStatusBitsLocked(StatusByte status, DeviceMap bits);
void clearStatusBitsLocked(StatusByte status, DeviceMap bits);

// Reads the map's bits under the lock up to `reads` times, 1 ms apart, until
// all are set. False after the last read, and at once when a chip of the map
// has had a BSS CPU fault.
bool waitForStatusBits(StatusByte status, DeviceMap map, int reads);
