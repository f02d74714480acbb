/*
 * Implements the client callbacks through which the chip library reaches the simulated chips, and
 * the harness that owns those chips. The callbacks are plain static functions, so they find their
 * harness through gHarness; only one harness can therefore be in use at a time. Commands travel
 * from the library through commIfWrite into a chip, and are recorded on the way. For the answer,
 * the polling thread sees the chip's host interrupt and calls the registered handler, through
 * which the library reads the reply or delivers an event. The recorded commands, the events and
 * the handlers are each guarded by their own mutex, because the polling thread and the test's
 * thread both touch them.
 */
#include "chip_link_harness.h"

#include "sim/chips/chip_crc.h"

#include <mmwavelink/mmwl_api.h>
#include <mmwavelink/mmwl_message.h>

#include <chrono>
#include <cstdio>
#include <utility>

namespace {

ChipLinkHarness* gHarness = nullptr;

struct SyncObject {
    std::mutex mutex;
    std::condition_variable signalled;
    // Remembers a signal that arrives before anyone waits. It is a flag and not a count, so two
    // signals without a wait between them release one wait.
    bool pending = false;
};

}  // namespace

struct HarnessCallbacks {
    // The chip pointer serves as the library's handle; the read, write and mask callbacks get it
    // back. An index out of range gives null.
    static void* commIfOpen(std::uint8_t index) { return index < kMaxChips ? gHarness->chips_[index].get() : nullptr; }

    static std::int32_t commIfRead(void* handle, std::uint8_t* data, std::uint16_t length)
    {
        auto* chip = static_cast<kelvaro::sim::SimChip*>(handle);
        // Moves one 16-bit word per step and swaps its two bytes, so a chip word {A, B} lands in
        // the buffer as B, A. The i + 1 bound keeps both bytes inside the buffer.
        for (std::uint16_t i = 0; i + 1 < length; i += 2) {
            std::uint8_t word[2];
            chip->spiRead(word);
            data[i] = word[1];
            data[i + 1] = word[0];
        }
        return length;
    }

    static std::int32_t commIfWrite(void* handle, const std::uint8_t* data, std::uint16_t length)
    {
        auto* chip = static_cast<kelvaro::sim::SimChip*>(handle);
        for (std::uint16_t i = 0; i + 1 < length; i += 2) {
            // The same swap as in commIfRead, so bytes written and read back keep their order.
            const std::uint8_t word[2] = {data[i + 1], data[i]};
            chip->spiWrite(word);
        }
        // The library writes one whole message at a time.
        mmwl::MessageHeader header{};
        // The length is tested first, so decodeHeader runs only when the sync bytes and a whole
        // header are present.
        const bool command =
            length >= mmwl::kSyncBytes + mmwl::kHeaderBytes && mmwl::decodeHeader(data + mmwl::kSyncBytes, header);
        for (int i = 0; i < kMaxChips; ++i) {
            // The handle carries no index, so the chip is found by comparing pointers.
            if (gHarness->chips_[static_cast<std::size_t>(i)].get() == chip) {
                gHarness->wordsWritten_[i] += length / 2;
                std::lock_guard<std::mutex> lock(gHarness->writeMutex_);
                if (command) {
                    gHarness->received_[i].push_back(header);
                }
                // The flags byte is kept even when no header was decoded, so commandFlags_ can
                // hold more entries than received_.
                if (length > mmwl::kFlagsOffset) {
                    gHarness->commandFlags_[i].push_back(data[mmwl::kFlagsOffset]);
                }
            }
        }
        return length;
    }

    static std::int32_t commIfClose(void*) { return 0; }

    static std::int32_t lockCreate(void** lock, const char*)
    {
        *lock = new std::timed_mutex;
        return 0;
    }
    // The time-out argument is ignored: the call blocks until the mutex is free and has no failure
    // result.
    static std::int32_t lockLock(void** lock, std::uint32_t)
    {
        static_cast<std::timed_mutex*>(*lock)->lock();
        return 0;
    }
    static std::int32_t lockUnlock(void** lock)
    {
        static_cast<std::timed_mutex*>(*lock)->unlock();
        return 0;
    }
    static std::int32_t lockDelete(void** lock)
    {
        delete static_cast<std::timed_mutex*>(*lock);
        *lock = nullptr;
        return 0;
    }

    static std::int32_t syncCreate(void** sync, const char*)
    {
        *sync = new SyncObject;
        return 0;
    }
    static std::int32_t syncWait(void** sync, std::uint32_t timeoutMs)
    {
        auto* object = static_cast<SyncObject*>(*sync);
        std::unique_lock<std::mutex> lock(object->mutex);
        // The predicate is checked before sleeping and after each wake-up, so an earlier signal
        // returns at once and a spurious wake-up does not end the wait.
        if (!object->signalled.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return object->pending; })) {
            return 5;
        }
        // Consumes the signal; otherwise the next wait would return immediately for an old reply.
        object->pending = false;
        return 0;
    }
    static std::int32_t syncSignal(void** sync)
    {
        auto* object = static_cast<SyncObject*>(*sync);
        std::lock_guard<std::mutex> lock(object->mutex);
        object->pending = true;
        object->signalled.notify_all();
        return 0;
    }
    static std::int32_t syncDelete(void** sync)
    {
        delete static_cast<SyncObject*>(*sync);
        *sync = nullptr;
        return 0;
    }

    // Runs the entry on the calling thread, so its work is finished when this returns. If the
    // library spawns from its interrupt handler, that work runs on the polling thread with the
    // chip's handlerMutex_ held.
    static std::int32_t spawn(MmwlSpawnEntry entry, void* arg)
    {
        entry(arg);
        return 0;
    }

    static void asyncEvent(std::uint8_t chip, std::uint16_t eventId, std::uint16_t length, const std::uint8_t* payload)
    {
        // The sink is called before eventMutex_ is taken, so it can call events() without
        // deadlock. The event is recorded below whether or not there is a sink.
        if (gHarness->eventSink_ != nullptr) {
            gHarness->eventSink_(chip, eventId, length, payload);
        }
        std::lock_guard<std::mutex> lock(gHarness->eventMutex_);
        // Copies the payload, so the record does not depend on how long the library's buffer
        // lives.
        gHarness->events_.push_back({chip, eventId, std::vector<std::uint8_t>(payload, payload + length)});
        gHarness->eventArrived_.notify_all();
    }

    static std::int32_t deviceEnable(std::uint8_t index)
    {
        gHarness->enabled_[index] = true;
        return 0;
    }
    static std::int32_t deviceDisable(std::uint8_t index)
    {
        gHarness->enabled_[index] = false;
        return 0;
    }
    static std::int32_t mask(void* handle) { return setMasked(handle, true); }
    static std::int32_t unmask(void* handle) { return setMasked(handle, false); }
    // Takes the chip pointer, unlike the enable callbacks, which take an index. A handle that
    // matches no chip changes nothing and still returns 0.
    static std::int32_t setMasked(void* handle, bool masked)
    {
        for (int i = 0; i < kMaxChips; ++i) {
            if (gHarness->chips_[static_cast<std::size_t>(i)].get() == handle) {
                gHarness->masked_[i] = masked;
            }
        }
        return 0;
    }
    static std::int32_t registerHandler(std::uint8_t index, MmwlIrqHandler handler, void* arg)
    {
        // Changes handler and argument as a pair. As poll holds the same mutex during a handler
        // call, this also waits for a running call to end; calling it from inside that chip's
        // handler would deadlock.
        std::lock_guard<std::mutex> lock(gHarness->handlerMutex_[index]);
        gHarness->handler_[index] = handler;
        gHarness->handlerArg_[index] = arg;
        return 0;
    }
    static std::int32_t crc(const std::uint8_t* data, std::uint32_t length, std::uint8_t type, std::uint8_t* out)
    {
        kelvaro::sim::chipCrc(data, length, type, out);
        return 0;
    }
};

ChipLinkHarness::ChipLinkHarness(const kelvaro::sim::CascadeFaults& faults)
{
    for (std::uint8_t i = 0; i < kMaxChips; ++i) {
        chips_.push_back(std::make_unique<kelvaro::sim::SimChip>(i, faults[i]));
    }
    gHarness = this;
    // Started in the body, when all members exist: eventMutex_ and events_ are declared after
    // poller_. The thread finds no enabled chip until the library calls deviceEnable.
    poller_ = std::thread([this] { poll(); });
}

ChipLinkHarness::~ChipLinkHarness()
{
    // Power-off comes first because its callbacks still need gHarness and the chips. The thread is
    // joined before gHarness is cleared, since a handler it runs may also call back through that
    // pointer.
    rlDevicePowerOff();
    stop_ = true;
    poller_.join();
    gHarness = nullptr;
}

MmwlClientCallbacks ChipLinkHarness::callbacks(std::uint32_t ackTimeoutMs, std::uint8_t crcType) const
{
    // Value-initialized, so a callback not assigned below is null.
    MmwlClientCallbacks cb{};
    cb.commIfOpen = HarnessCallbacks::commIfOpen;
    cb.commIfRead = HarnessCallbacks::commIfRead;
    cb.commIfWrite = HarnessCallbacks::commIfWrite;
    cb.commIfClose = HarnessCallbacks::commIfClose;
    cb.lockObjCreate = HarnessCallbacks::lockCreate;
    cb.lockObjLock = HarnessCallbacks::lockLock;
    cb.lockObjUnlock = HarnessCallbacks::lockUnlock;
    cb.lockObjDelete = HarnessCallbacks::lockDelete;
    cb.syncObjCreate = HarnessCallbacks::syncCreate;
    cb.syncObjWait = HarnessCallbacks::syncWait;
    cb.syncObjSignal = HarnessCallbacks::syncSignal;
    cb.syncObjDelete = HarnessCallbacks::syncDelete;
    cb.spawn = HarnessCallbacks::spawn;
    cb.asyncEvent = HarnessCallbacks::asyncEvent;
    cb.deviceEnable = HarnessCallbacks::deviceEnable;
    cb.deviceDisable = HarnessCallbacks::deviceDisable;
    cb.maskHostIrq = HarnessCallbacks::mask;
    cb.unmaskHostIrq = HarnessCallbacks::unmask;
    cb.registerInterruptHandler = HarnessCallbacks::registerHandler;
    cb.crc = HarnessCallbacks::crc;
    cb.crcType = crcType;
    cb.ackTimeout = ackTimeoutMs;
    cb.print = std::printf;
    return cb;
}

void ChipLinkHarness::bootChips()
{
    for (auto& chip : chips_) {
        chip->setPins(true, false, 4);
    }
}

std::vector<mmwl::MessageHeader> ChipLinkHarness::takeCommandsReceived(int index)
{
    std::lock_guard<std::mutex> lock(writeMutex_);
    // Takes and empties the list under one lock, so a header arriving meanwhile is kept for the
    // next call. The flags in commandFlags_ are not emptied.
    return std::exchange(received_[index], {});
}

std::vector<std::uint8_t> ChipLinkHarness::commandFlags(int index) const
{
    std::lock_guard<std::mutex> lock(writeMutex_);
    // Returns a copy of everything since construction; a caller interested in one command notes
    // the size beforehand and reads from there.
    return commandFlags_[index];
}

std::vector<DeliveredEvent> ChipLinkHarness::events() const
{
    std::lock_guard<std::mutex> lock(eventMutex_);
    return events_;
}

bool ChipLinkHarness::waitForEvent(std::uint8_t chip, std::uint16_t eventId, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(eventMutex_);
    // Searches the whole record, which is never cleared, so an event that came before the call
    // counts and returns true at once. A second event with the same id cannot be awaited this way.
    return eventArrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        for (const DeliveredEvent& e : events_) {
            if (e.chip == chip && e.eventId == eventId) {
                return true;
            }
        }
        return false;
    });
}

void ChipLinkHarness::poll()
{
    while (!stop_) {
        for (std::uint8_t i = 0; i < kMaxChips; ++i) {
            if (!enabled_[i] || masked_[i]) {
                continue;
            }
            // Held during the handler call, so the handler and its argument cannot be replaced
            // while in use.
            std::lock_guard<std::mutex> lock(handlerMutex_[i]);
            if (handler_[i] != nullptr && chips_[i]->hostIrqPending()) {
                handler_[i](i, handlerArg_[i]);
            }
        }
        // Limits the load of polling; a raised interrupt may wait about this long before it is
        // noticed.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
