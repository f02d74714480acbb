#pragma once

// The library's process-wide driver data.

#include <mmwavelink/mmwl_client.h>

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <mutex>

struct ChipDriverState {
    // Main thread only: the chip was added and not removed.
    bool active;
    void* commHandle;
    void* cmdSyncObj;
    // Read without driverStateLock by the reply reader and its time-out path.
    std::atomic<std::uint8_t> responseAwaited;
    // Tested with the first; nothing sets it.
    std::atomic<std::uint8_t> responseAwaited2;
    std::atomic<std::uint8_t> irqCount;
    std::atomic<std::uint8_t> handledCount;
    std::atomic<std::uint8_t> spawnArg;
    std::uint16_t cmdSequence;
    // Under readLock.
    std::uint8_t rxState;
    // One message read of the chip at a time, whether for a reply or an event.
    std::mutex readLock;
};

constexpr std::uint8_t kRxStateAsync = 1;
constexpr std::uint8_t kRxStateCmdReply = 5;

constexpr std::uint32_t kDefaultRetryCount = 3;
constexpr std::uint32_t kWaitForever = 0xFFFFFFFF;

struct DriverData {
    pthread_mutex_t driverStateLock = PTHREAD_MUTEX_INITIALIZER;
    MmwlClientCallbacks client{};
    bool initialised = false;
    void* globalLock = nullptr;
    std::atomic<std::uint32_t> ackTimeout{0};
    std::uint32_t retryCount = kDefaultRetryCount;
    ChipDriverState chips[kMaxChips]{};
};

extern DriverData gDriver;

// Levels of the library's own traces, printed through the client's print
// function when the debug level reaches them.
constexpr std::uint8_t kTraceError = 1;
constexpr std::uint8_t kTraceDebug = 4;
constexpr std::uint8_t kTraceSpi = 5;

void driverTrace(std::uint8_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Under driverStateLock: an interrupt of the chip has come that no read has handled yet.
bool unreadInterrupt(const ChipDriverState& chip);

// Reads one message of the chip if an interrupt is unread: replies go into the
// message (when given and matching), events to the client. Returns 0, -9 when
// nothing was pending, or the transport error.
std::int32_t readChipMessage(std::uint8_t deviceIndex, struct MmwlCommandMessage* awaiting);

// Entry of the asynchronous read context that the handler spawns.
void asyncReadEntry(void* arg);
