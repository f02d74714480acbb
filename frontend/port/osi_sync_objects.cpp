/*
 * Implements sync objects on eventfd counters kept by the kernel. A signal adds 1; a wait polls
 * until the counter is non-zero and then reads it, which sets it back to 0, so a signal given
 * before the wait is not lost, but three signals satisfy one wait, not three. The caller's handle
 * points to a heap int holding the descriptor, which delete closes and frees.
 */
#include "port/osi_services.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>

namespace {

bool isNull(void** syncObj)
{
    return syncObj == nullptr || *syncObj == nullptr;
}

int descriptorOf(void** syncObj)
{
    // Dereferences both levels, so callers rule out null with isNull first.
    return *static_cast<int*>(*syncObj);
}

bool writeCounter(int descriptor, std::uint64_t value)
{
    // An eventfd takes its value as exactly 8 bytes, hence the 64-bit type.
    return write(descriptor, &value, sizeof value) == static_cast<ssize_t>(sizeof value);
}

// Waits for the descriptor to become readable; a signal handled meanwhile does not cut the time-out.
int pollReadable(pollfd& fd, std::uint32_t timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int waitMs = -1;
        if (timeoutMs != OSI_WAIT_FOREVER) {
            // Rounded up: with 0.4 ms left, rounding down would give 0 and end the wait before the
            // deadline.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            // poll takes an int and reads a negative one as no limit, so a passed deadline must
            // become 0. Large values are capped: 3000000000 becomes 2147483647.
            waitMs = static_cast<int>(left < 0 ? 0 : (left > INT_MAX ? INT_MAX : left));
        }
        const int ready = poll(&fd, 1, waitMs);
        if (ready >= 0 || errno != EINTR) {
            return ready;
        }
    }
}

}  // namespace

int32_t osiSyncObjCreate(void** syncObj, const char* name)
{
    std::puts("osiSyncObjCreate");
    if (syncObj == nullptr) {
        return 3;
    }
    if (name == nullptr) {
        std::puts("NULL pName passed to osiSyncObjCreate");
    }
    // Without EFD_SEMAPHORE one read takes the whole count. The descriptor is blocking, so reading
    // a zero counter would hang; that is why the reads here follow a poll.
    const int descriptor = eventfd(0, EFD_CLOEXEC);
    if (descriptor < 0) {
        std::puts("osiSyncObjCreate sync object creation failed");
        return 1;
    }
    *syncObj = new int(descriptor);
    std::printf("osiSyncObjCreate Done: Handle=%d\n", descriptor);
    return 0;
}

int32_t osiSyncObjDelete(void** syncObj)
{
    if (isNull(syncObj)) {
        return 3;
    }
    std::printf("osiSyncObjDelete: Handle=%d\n", descriptorOf(syncObj));
    if (close(descriptorOf(syncObj)) != 0) {
        std::printf("\nclose sync object failed");
        return 1;
    }
    delete static_cast<int*>(*syncObj);
    return 0;
}

int32_t osiSyncObjSignal(void** syncObj)
{
    if (isNull(syncObj)) {
        return 3;
    }
    if (!writeCounter(descriptorOf(syncObj), 1)) {
        std::printf("Write 1 (signal) failed: errno %d\n", errno);
        return 1;
    }
    return 0;
}

int32_t osiSyncObjWait(void** syncObj, uint32_t timeoutMs)
{
    if (isNull(syncObj)) {
        return 3;
    }
    const int descriptor = descriptorOf(syncObj);
    if (timeoutMs == 0) {
        // Adding 0 leaves the counter as it is: a zero wait never consumes a signal.
        if (!writeCounter(descriptor, 0)) {
            std::printf("Write (0) failed: errno %d\n", errno);
            return 1;
        }
        return 0;
    }
    pollfd fd{descriptor, POLLIN, 0};
    const int ready = pollReadable(fd, timeoutMs);
    if (ready < 0) {
        std::puts("  ** ERROR");
        return 1;
    }
    if (ready == 0) {
        std::puts("  ** TIMEOUT");
        return 5;
    }
    // poll can also report error conditions nobody asked for; only POLLIN says there is a count to
    // read.
    if ((fd.revents & POLLIN) == 0) {
        return 1;
    }
    std::uint64_t count = 0;
    return read(descriptor, &count, sizeof count) > 0 ? 0 : 1;
}

int32_t osiSyncObjClear(void** syncObj)
{
    if (isNull(syncObj)) {
        return 3;
    }
    // Takes any pending signals without blocking.
    pollfd fd{descriptorOf(syncObj), POLLIN, 0};
    // An empty counter is not a failure: the read is skipped and the result is 0.
    if (poll(&fd, 1, 0) == 1 && (fd.revents & POLLIN) != 0) {
        std::uint64_t count = 0;
        if (read(fd.fd, &count, sizeof count) < 0) {
            return 1;
        }
    }
    return 0;
}
