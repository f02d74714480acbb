/*
 * Stands in for the chip side of ChipEndpoint: the board's calls append to two logs or take words
 * from a queue, while a test fills that queue, sets the interrupt level and gets the logs back as
 * copies. One mutex guards both logs and the queue, so board and test may run on different
 * threads. The interrupt level and its poll count are atomics outside that lock.
 */
#pragma once

#include "sim/chip_endpoint.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

// A chip that records what the board does to it and answers reads from a queue.
class FakeChip : public kelvaro::sim::ChipEndpoint {
public:
    struct Pins {
        bool powered;
        bool inReset;
        int sopMode;
        bool operator==(const Pins& other) const
        {
            return powered == other.powered && inReset == other.inReset && sopMode == other.sopMode;
        }
    };
    using Word = std::array<std::uint8_t, 2>;

    void setPins(bool powered, bool inReset, int sopMode) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pins_.push_back({powered, inReset, sopMode});
    }
    void spiWrite(const std::uint8_t word[2]) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        written_.push_back({word[0], word[1]});
    }
    void spiRead(std::uint8_t word[2]) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // An empty queue yields 00 00 instead of blocking, so the reader cannot tell it from a
        // queued {0, 0}.
        const Word next = toRead_.empty() ? Word{0, 0} : toRead_.front();
        if (!toRead_.empty()) {
            toRead_.pop_front();
        }
        word[0] = next[0];
        word[1] = next[1];
    }
    bool hostIrqPending() const override
    {
        ++irqPolls_;
        return irq_;
    }

    void raiseIrq(bool level) { irq_ = level; }
    // How often the board has looked at the interrupt line.
    long irqPolls() const { return irqPolls_; }
    void queueRead(Word word)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        toRead_.push_back(word);
    }
    std::vector<Word> written() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return written_;
    }
    std::vector<Pins> pinHistory() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return pins_;
    }
    // Valid only after setPins has run at least once, since it takes the last history entry.
    Pins pins() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return pins_.back();
    }

private:
    mutable std::mutex mutex_;
    std::vector<Pins> pins_;
    std::vector<Word> written_;
    std::deque<Word> toRead_;
    std::atomic<bool> irq_{false};
    // Mutable because hostIrqPending is const yet counts its calls.
    mutable std::atomic<long> irqPolls_{0};
};
