#pragma once

// Four simulated chips wired straight to the chip library's client callbacks,
// standing in for the board port: SPI words with the port's byte exchange, a
// polling thread that hands raised host interrupts to the registered handler,
// lock and sync objects, and a record of every command sent and every event
// delivered.

#include "sim/chips/sim_chip.h"

#include <mmwavelink/mmwl_client.h>
#include <mmwavelink/mmwl_message.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct DeliveredEvent {
    std::uint8_t chip;
    std::uint16_t eventId;
    std::vector<std::uint8_t> payload;
};

class ChipLinkHarness {
public:
    explicit ChipLinkHarness(const kelvaro::sim::CascadeFaults& faults = {});
    // Powers the library off if it is on, stops the polling thread.
    ~ChipLinkHarness();
    ChipLinkHarness(const ChipLinkHarness&) = delete;
    ChipLinkHarness& operator=(const ChipLinkHarness&) = delete;

    // Callbacks reaching the chips; the event callback records, or forwards to
    // eventSink when one is given.
    MmwlClientCallbacks callbacks(std::uint32_t ackTimeoutMs, std::uint8_t crcType) const;

    // Supply on, reset released, SOP 4: every chip boots.
    void bootChips();
    kelvaro::sim::SimChip& chip(int index) { return *chips_[static_cast<std::size_t>(index)]; }

    // SPI words the library has written to the chip.
    int wordsWritten(int index) const { return wordsWritten_[index]; }
    // Headers of the commands the chip has received since the last call, oldest first.
    std::vector<mmwl::MessageHeader> takeCommandsReceived(int index);
    // The flags byte (sequence number and retry bits) of every message the library has written to the chip.
    std::vector<std::uint8_t> commandFlags(int index) const;

    std::vector<DeliveredEvent> events() const;
    // Waits up to the time-out for an event of the chip; true when it came.
    bool waitForEvent(std::uint8_t chip, std::uint16_t eventId, int timeoutMs) const;

    void setEventSink(void (*sink)(std::uint8_t, std::uint16_t, std::uint16_t, const std::uint8_t*))
    {
        eventSink_ = sink;
    }

private:
    friend struct HarnessCallbacks;

    void poll();

    std::vector<std::unique_ptr<kelvaro::sim::SimChip>> chips_;
    std::atomic<int> wordsWritten_[kMaxChips]{};
    // Guards what the chips have been sent, written from the library's threads.
    mutable std::mutex writeMutex_;
    std::vector<mmwl::MessageHeader> received_[kMaxChips];
    std::vector<std::uint8_t> commandFlags_[kMaxChips];
    std::atomic<bool> enabled_[kMaxChips]{};
    std::atomic<bool> masked_[kMaxChips]{};
    std::mutex handlerMutex_[kMaxChips];
    MmwlIrqHandler handler_[kMaxChips]{};
    void* handlerArg_[kMaxChips]{};
    std::atomic<bool> stop_{false};
    std::thread poller_;
    mutable std::mutex eventMutex_;
    mutable std::condition_variable eventArrived_;
    std::vector<DeliveredEvent> events_;
    void (*eventSink_)(std::uint8_t, std::uint16_t, std::uint16_t, const std::uint8_t*) = nullptr;
};
