/*
 * Pins down the return codes and console texts of the sync objects, locks and spawn call, using
 * real threads where blocking matters. The functions take the address of a void* handle, which
 * create fills in. The fixtures create the object before each test and require its deletion to
 * succeed afterwards, so a test has to leave its lock free. Each console capture is ended before
 * the next begins, because gtest allows only one at a time.
 */
#include "port/osi_services.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class PortOsiSync : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(osiSyncObjCreate(&sync, "sync"), 0); }
    void TearDown() override { EXPECT_EQ(osiSyncObjDelete(&sync), 0); }
    void* sync = nullptr;
};

TEST_F(PortOsiSync, ASignalIsTakenByOneWait)
{
    // Two signals leave a single pending state, which the first real wait takes, so the next one
    // times out with 5. A zero wait returns 0 in either case, so its result does not tell whether
    // a signal was pending.
    ASSERT_EQ(osiSyncObjSignal(&sync), 0);
    ASSERT_EQ(osiSyncObjSignal(&sync), 0);
    EXPECT_EQ(osiSyncObjWait(&sync, 0), 0) << "a zero wait leaves the signal";
    EXPECT_EQ(osiSyncObjWait(&sync, 10), 0);
    CaptureStdout();
    EXPECT_EQ(osiSyncObjWait(&sync, 10), 5) << "both signals went to the one wait";
    EXPECT_EQ(GetCapturedStdout(), "  ** TIMEOUT\n");
    EXPECT_EQ(osiSyncObjWait(&sync, 0), 0) << "a zero wait does not wait";
}

TEST_F(PortOsiSync, ASignalFromAnotherThreadEndsAnUnlimitedWait)
{
    std::thread signaller([this] {
        // The delay lets the main thread normally reach its wait first. Should the signal come
        // earlier, it stays pending and the wait still ends.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        osiSyncObjSignal(&sync);
    });
    EXPECT_EQ(osiSyncObjWait(&sync, OSI_WAIT_FOREVER), 0);
    signaller.join();
}

TEST_F(PortOsiSync, ClearDropsPendingSignals)
{
    EXPECT_EQ(osiSyncObjClear(&sync), 0) << "nothing pending";
    ASSERT_EQ(osiSyncObjSignal(&sync), 0);
    EXPECT_EQ(osiSyncObjClear(&sync), 0);
    CaptureStdout();
    // The time-out code proves that the signal was dropped; the capture only keeps the time-out
    // message off the console.
    EXPECT_EQ(osiSyncObjWait(&sync, 1), 5);
    GetCapturedStdout();
}

TEST(PortOsiObjects, NullArgumentsGiveThree)
{
    CaptureStdout();
    EXPECT_EQ(osiSyncObjCreate(nullptr, "x"), 3);
    EXPECT_EQ(osiSyncObjDelete(nullptr), 3);
    EXPECT_EQ(osiSyncObjSignal(nullptr), 3);
    EXPECT_EQ(osiSyncObjWait(nullptr, 1), 3);
    EXPECT_EQ(osiSyncObjClear(nullptr), 3);
    EXPECT_EQ(osiLockObjCreate(nullptr, "x"), 3);
    EXPECT_EQ(osiLockObjDelete(nullptr), 3);
    EXPECT_EQ(osiLockObjLock(nullptr, 1), 3);
    EXPECT_EQ(osiLockObjUnlock(nullptr), 3);
    EXPECT_EQ(osiSpawn(nullptr, nullptr), 3);
    // A valid address whose handle is still null is refused with the same code as a null address.
    void* none = nullptr;
    EXPECT_EQ(osiSyncObjSignal(&none), 3);
    EXPECT_EQ(osiLockObjLock(&none, 1), 3);
    GetCapturedStdout();

    void* sync = nullptr;
    CaptureStdout();
    // A missing name is no error, unlike a missing handle address: it is logged and the object is
    // created.
    ASSERT_EQ(osiSyncObjCreate(&sync, nullptr), 0);
    EXPECT_TRUE(contains(GetCapturedStdout(),
                         "osiSyncObjCreate\nNULL pName passed to osiSyncObjCreate\n"
                         "osiSyncObjCreate Done: Handle="));
    osiSyncObjDelete(&sync);
}

class PortOsiLock : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(osiLockObjCreate(&lock, "lock"), 0); }
    void TearDown() override { EXPECT_EQ(osiLockObjDelete(&lock), 0); }

    // Holds the lock on another thread until released.
    void holdElsewhere()
    {
        // The caller gets control back only once the other thread owns the lock. It must later set
        // `release` and join `holder`, since destroying or reassigning a joinable std::thread ends
        // the program.
        holder = std::thread([this] {
            osiLockObjLock(&lock, OSI_WAIT_FOREVER);
            held = true;
            while (!release) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            osiLockObjUnlock(&lock);
        });
        while (!held) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    void* lock = nullptr;
    std::thread holder;
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
};

TEST_F(PortOsiLock, ATimedLockGivesUpOnAHeldLock)
{
    holdElsewhere();
    CaptureStdout();
    EXPECT_EQ(osiLockObjLock(&lock, 20), 1);
    EXPECT_EQ(osiLockObjLock(&lock, 0), 1);
    const std::string out = GetCapturedStdout();
    // Code 110 is ETIMEDOUT on Linux.
    EXPECT_TRUE(contains(out,
                         "Timeout (ms): 20\n ** failed with code: 110 (Connection timed out)\n\n"
                         "timeoutTime.tv_sec, tv_nsec: "))
        << out;
    release = true;
    holder.join();
    EXPECT_EQ(osiLockObjLock(&lock, 0), 0) << "free: a zero time-out takes it";
    EXPECT_EQ(osiLockObjUnlock(&lock), 0);
}

TEST_F(PortOsiLock, BothUnlimitedTimeOutsWaitForTheHolder)
{
    for (std::uint32_t timeout : {0xFFFFu, OSI_WAIT_FOREVER}) {
        // Both flags are still true from the previous round. Without the reset, holdElsewhere()
        // could return before the new thread has the lock.
        held = false;
        release = false;
        holdElsewhere();
        std::thread releaser([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            release = true;
        });
        EXPECT_EQ(osiLockObjLock(&lock, timeout), 0) << timeout;
        EXPECT_EQ(osiLockObjUnlock(&lock), 0);
        releaser.join();
        holder.join();
    }
}

TEST_F(PortOsiLock, UnlockingAFreeLockAndDeletingAHeldOneFail)
{
    CaptureStdout();
    EXPECT_EQ(osiLockObjUnlock(&lock), 1);
    EXPECT_TRUE(contains(GetCapturedStdout(), "    ** mutex unlock failed: "));
    ASSERT_EQ(osiLockObjLock(&lock, OSI_WAIT_FOREVER), 0);
    CaptureStdout();
    // Code 16 is EBUSY. The failed deletion leaves the lock usable, and it must be unlocked here
    // so that the deletion in TearDown succeeds.
    EXPECT_EQ(osiLockObjDelete(&lock), 1);
    EXPECT_TRUE(contains(GetCapturedStdout(), "\n pthread_mutex_destroy failed: 16(Device or resource busy)\n"));
    EXPECT_EQ(osiLockObjUnlock(&lock), 0);
}

TEST(PortOsiGlobalLock, AcquisitionsAreCountedOnTheConsole)
{
    void* global = nullptr;
    CaptureStdout();
    ASSERT_EQ(osiLockObjCreate(&global, "GlobalLockObj"), 0);
    ASSERT_EQ(osiLockObjLock(&global, 100), 0);
    ASSERT_EQ(osiLockObjUnlock(&global), 0);
    ASSERT_EQ(osiLockObjLock(&global, OSI_WAIT_FOREVER), 0);
    ASSERT_EQ(osiLockObjUnlock(&global), 0);
    ASSERT_EQ(osiLockObjDelete(&global), 0);
    const std::string out = GetCapturedStdout();
    EXPECT_TRUE(contains(out, "** pName is GlobalLockObj - Save Reference in pGlobalLockObj\n")) << out;
    // The number is that of current holds, not a running total: it goes 1, 0 and 1 again, for the
    // timed and the unlimited lock alike.
    EXPECT_TRUE(contains(out,
                         "\n**** GLOBAL LOCK ACQUIRED: Count 1 ****\n\n**** GLOBAL LOCK UNLOCKED: 0 ****\n"
                         "\n**** GLOBAL LOCK ACQUIRED: Count 1 ****\n"))
        << out;
    EXPECT_TRUE(contains(out, "osiLockObjDelete\n*** DESTROYING GLOBAL LOCK OBJ\n")) << out;
}

TEST(PortOsiSpawn, RunsTheEntryOnTheCallingThread)
{
    struct Call {
        // The entry has finished when osiSpawn() returns, so the record can live on the stack and
        // be read without synchronisation. The empty id matches no running thread.
        std::thread::id thread;
        int value;
    } call{{}, 7};
    EXPECT_EQ(osiSpawn(
                  [](void* arg) {
                      auto* c = static_cast<Call*>(arg);
                      c->thread = std::this_thread::get_id();
                      c->value = 8;
                  },
                  &call),
              0);
    EXPECT_EQ(call.thread, std::this_thread::get_id());
    EXPECT_EQ(call.value, 8);
}

}  // namespace
