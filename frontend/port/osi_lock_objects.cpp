/*
 * Implements lock objects with a time-out, and runs spawned entries directly. Owning a lock means
 * that its held flag is set; the mutex inside only guards that flag and is never kept while the
 * lock is owned. A thread finding the flag set waits on the condition variable until an unlock
 * clears it. The caller's handle points to a heap object that create makes and delete frees. The
 * lock created under the global name is also remembered, so that its use can be traced.
 */
#include "port/osi_services.h"

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

constexpr const char* kGlobalLockName = "GlobalLockObj";

// A lock the holder may keep waiting for with a time-out measured on the monotonic clock. A mutex
// with a condition variable on that clock gives it with calls every thread checker understands.
struct LockObject {
    pthread_mutex_t mutex;
    pthread_cond_t released;
    // No owner is recorded: any thread may unlock, and a holder that locks again waits on itself
    // until the time-out.
    bool held;
};

// The chip library's global lock, traced on the console: acquisitions minus releases.
std::atomic<void*> globalLock{nullptr};
std::atomic<int> globalLockCount{0};

timespec deadlineAfter(std::uint32_t timeoutMs)
{
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += static_cast<time_t>(timeoutMs / 1000);
    deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
    // pthread_cond_timedwait rejects nanoseconds of a full second or more. At 10.7 s, a time-out
    // of 2500 ms gives 12 s and 1200000000 ns, carried to 13 s and 200000000 ns. One carry is
    // enough, as both parts are below a second.
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    return deadline;
}

LockObject* objectOf(void** lockObj)
{
    return lockObj != nullptr ? static_cast<LockObject*>(*lockObj) : nullptr;
}

}  // namespace

int32_t osiLockObjCreate(void** lockObj, const char* name)
{
    if (lockObj == nullptr) {
        return 3;
    }
    auto* lock = new LockObject;
    std::puts("osiLockObjCreate");
    const int result = pthread_mutex_init(&lock->mutex, nullptr);
    if (result != 0) {
        std::printf("\n mutex init has failed: %d\n", result);
        delete lock;
        return 1;
    }
    pthread_condattr_t attributes;
    pthread_condattr_init(&attributes);
    // Must match the clock of deadlineAfter. The default is the wall clock, against which a
    // monotonic deadline would normally be long past.
    pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
    pthread_cond_init(&lock->released, &attributes);
    pthread_condattr_destroy(&attributes);
    lock->held = false;
    *lockObj = lock;
    if (name != nullptr && std::strcmp(name, kGlobalLockName) == 0) {
        std::puts("** pName is GlobalLockObj - Save Reference in pGlobalLockObj");
        // A later lock of the same name takes over the trace, and its count starts at 0.
        globalLock = lock;
        globalLockCount = 0;
    }
    std::printf("osiLockObjCreate Done: Created %p for name: %s\n", static_cast<void*>(lock),
                name != nullptr ? name : "(null)");
    return 0;
}

int32_t osiLockObjDelete(void** lockObj)
{
    std::puts("osiLockObjDelete");
    LockObject* lock = objectOf(lockObj);
    if (lock == nullptr) {
        return 3;
    }
    // A failed exchange overwrites expected, so a copy is used and lock stays intact.
    void* expected = lock;
    if (globalLock.compare_exchange_strong(expected, nullptr)) {
        std::puts("*** DESTROYING GLOBAL LOCK OBJ");
        globalLockCount = 0;
    }
    pthread_mutex_lock(&lock->mutex);
    const bool held = lock->held;
    pthread_mutex_unlock(&lock->mutex);
    if (held) {
        std::printf("\n pthread_mutex_destroy failed: %d(%s)\n", EBUSY, std::strerror(EBUSY));
        return 1;
    }
    pthread_cond_destroy(&lock->released);
    pthread_mutex_destroy(&lock->mutex);
    delete lock;
    return 0;
}

int32_t osiLockObjLock(void** lockObj, uint32_t timeoutMs)
{
    LockObject* lock = objectOf(lockObj);
    if (lock == nullptr) {
        return 3;
    }
    const bool forever = timeoutMs == 0xFFFF || timeoutMs == OSI_WAIT_FOREVER;
    // One absolute deadline for the whole wait, so repeated wake-ups do not lengthen it.
    const timespec deadline = forever ? timespec{} : deadlineAfter(timeoutMs);
    int result = 0;
    pthread_mutex_lock(&lock->mutex);
    // A wake-up can be spurious, or another thread may have taken the lock first, so the flag is
    // tested again each time.
    while (lock->held && result == 0) {
        result = forever ? pthread_cond_wait(&lock->released, &lock->mutex)
                         : pthread_cond_timedwait(&lock->released, &lock->mutex, &deadline);
    }
    // The flag decides, not the wait's result: a lock freed just as the time-out struck is still
    // taken and counts as success. With a time-out of 0, a free lock is taken at once.
    if (!lock->held) {
        lock->held = true;
        result = 0;
    }
    pthread_mutex_unlock(&lock->mutex);
    if (result != 0) {
        std::printf("\nosiLockObjLock: %p Timeout (ms): %d\n", static_cast<void*>(lock), static_cast<int>(timeoutMs));
        std::printf(" ** failed with code: %d (%s)\n\n", result, std::strerror(result));
        std::printf("timeoutTime.tv_sec, tv_nsec: %ld %ld\n", static_cast<long>(deadline.tv_sec), deadline.tv_nsec);
        return 1;
    }
    if (lock == globalLock) {
        std::printf("\n**** GLOBAL LOCK ACQUIRED: Count %d ****\n", ++globalLockCount);
    }
    return 0;
}

int32_t osiLockObjUnlock(void** lockObj)
{
    LockObject* lock = objectOf(lockObj);
    if (lock == nullptr) {
        return 3;
    }
    pthread_mutex_lock(&lock->mutex);
    const bool held = lock->held;
    lock->held = false;
    // Waking one waiter is enough, since only one can take the lock.
    pthread_cond_signal(&lock->released);
    pthread_mutex_unlock(&lock->mutex);
    if (!held) {
        std::printf("\n\nosiLockObjUnlock: %p\n", static_cast<void*>(lock));
        std::printf("    ** mutex unlock failed: %d\n\n", EPERM);
        return 1;
    }
    if (lock == globalLock) {
        std::printf("\n**** GLOBAL LOCK UNLOCKED: %d ****\n", --globalLockCount);
    }
    return 0;
}

int32_t osiSpawn(OsiSpawnEntry entry, void* arg)
{
    if (entry == nullptr) {
        return 3;
    }
    // The entry has finished when osiSpawn returns, so arg may live on the caller's stack; a long
    // entry holds the caller up.
    entry(arg);
    return 0;
}
