#pragma once

// One simulated radar chip on the SPI link: it boots when released from reset
// with power on and SOP 4, answers every command of the library's transport,
// keeps what was set for the getters, and raises the events the bring-up and
// the frames wait for. Its faults come from sim_faults.

#include "sim/chip_endpoint.h"
#include "sim/chips/sim_faults.h"

#include <mmwavelink/mmwl_commands.h>
#include <mmwavelink/mmwl_message.h>
#include <mmwavelink/mmwl_records.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace kelvaro::sim {

// Status a chip answers a command with when told to fail it.
constexpr std::int16_t kSimErrorStatus = 30;
// Status of a command whose CRC or framing the chip rejects.
constexpr std::int16_t kSimCorruptStatus = 31;

class SimChip : public ChipEndpoint {
public:
    SimChip(std::uint8_t index, const ChipFaults& faults);

    void setPins(bool powered, bool inReset, int sopMode) override;
    void spiWrite(const std::uint8_t word[2]) override;
    void spiRead(std::uint8_t word[2]) override;
    bool hostIrqPending() const override;

    // Bytes of the last download stream the loader took in order.
    std::size_t downloadedBytes() const;

private:
    using Clock = std::chrono::steady_clock;
    using Bytes = std::vector<std::uint8_t>;

    struct Reply {
        std::int16_t status = 0;
        Bytes payload;
    };

    void boot();
    void receiveByte(std::uint8_t byte);
    void handleMessage(const mmwl::MessageHeader& header, const std::uint8_t* covered, std::size_t coveredLength);
    // Queues a reply unless a fault loses or corrupts it.
    void sendReply(Bytes reply);
    Reply execute(const mmwl::MessageHeader& header, const std::uint8_t* payload);
    void applyRecord(mmwl::Command command, std::uint16_t key, const Bytes& record);
    Bytes readRecord(mmwl::Command command, std::uint16_t key, std::size_t length) const;
    std::int16_t takeDownloadChunk(std::uint16_t remaining, const Bytes& record);
    void startFrames();
    std::int16_t stopFrames();
    void queueEvent(std::uint16_t messageId, std::uint16_t subBlock, Bytes payload);
    // Takes the payload off an event the host starts to read, while short-payload faults remain.
    void shortenIfDue(Bytes& message);
    Bytes frameMessage(const mmwl::MessageHeader& header, const Bytes& payload) const;
    void checkFrameRunOut();

    const std::uint8_t index_;
    ChipFaults faults_;
    mutable std::mutex mutex_;
    bool powered_ = false;
    bool inReset_ = true;
    bool booted_ = false;

    Bytes inbound_;
    std::deque<Bytes> outbound_;
    std::size_t readOffset_ = 0;
    Bytes lastReply_;
    std::uint8_t lastSequence_ = 0xFF;
    std::uint16_t lastCommand_ = 0;
    std::uint8_t lastChunk_ = 0;

    Bytes pendingRecord_;
    std::map<std::pair<std::uint16_t, std::uint16_t>, Bytes> records_;
    std::map<std::uint16_t, ProfileConfig> profiles_;
    std::vector<ChirpConfig> chirps_;
    // Dynamic chirp records received since the last enable, which applies them.
    std::vector<DynChirpConfig> dynChirps_;
    std::size_t downloadedBytes_ = 0;
    std::uint16_t downloadRemaining_ = 0;
    std::uint8_t crcType_ = 1;

    std::uint32_t frameCount_ = 0;
    Clock::duration framePeriod_{};
    bool framesRunning_ = false;
    Clock::time_point framesEnd_{};
};

}  // namespace kelvaro::sim
