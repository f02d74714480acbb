/*
 * Bytes the host writes gather in inbound_ until a whole message is there, which is then checked,
 * carried out and answered inside that same write. Replies and events wait framed in outbound_;
 * reads drain it two bytes at a time, and the host interrupt is up while it holds something.
 * Settings are joined from their chunks and stored, and the getters build their answers from that
 * store. The chip has no thread of its own: the end of a run of frames is noticed only when the
 * interrupt line is polled or a stop arrives. The pin, SPI, interrupt and byte count calls take
 * mutex_, and the private methods rely on it being held, so they must not lock it again.
 */
#include "sim/chips/sim_chip.h"

#include "dyn_chirp_rows.h"
#include "sim/chips/chip_crc.h"

#include <mmwavelink/mmwl_errors.h>

#include <algorithm>
#include <cstring>

namespace kelvaro::sim {

namespace {

using mmwl::Command;
using mmwl::MessageClass;

// Size of the table boot() lays out. Settings for higher chirps are dropped, and reading one gives
// a default entry.
constexpr std::size_t kMaxChirps = 512;
// The header and the CRC's range both start right after the sync words, which the CRC leaves out.
constexpr int kCoveredOffset = mmwl::kSyncBytes;

// Copies the object as it lies in memory, padding and native byte order included, so T must be
// trivially copyable. An array goes in whole: five 32-bit words give 20 bytes.
template <typename T>
std::vector<std::uint8_t> bytesOf(const T& value)
{
    std::vector<std::uint8_t> out(sizeof value);
    std::memcpy(out.data(), &value, sizeof value);
    return out;
}

// The same firmware on every chip; the die ID tells the chips apart.
DeviceVersion firmwareVersion()
{
    DeviceVersion v{};
    v.master = {0x01, 0x02, 0x01, 2, 2, 1, 0, 21, 3, 15, 2, 1, 21, 6, 30, 0x21};
    v.rf = {0x01, 0x02, 0x01, 6, 2, 5, 1, 21, 3, 12, 1, 3, 21, 6, 28, 0x42};
    return v;
}

}  // namespace

SimChip::SimChip(std::uint8_t index, const ChipFaults& faults) : index_(index), faults_(faults) {}

// Boots only on the step from off or held in reset to running, and only if SOP is 4 at that
// moment. Changing SOP later does nothing until the next reset. Losing power or entering reset
// clears just booted_; old messages stay queued but can't be read, and the next boot drops them.
void SimChip::setPins(bool powered, bool inReset, int sopMode)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Taken before the members are overwritten, as the transition can't be seen afterwards.
    const bool wasRunning = powered_ && !inReset_;
    powered_ = powered;
    inReset_ = inReset;
    if (!(powered && !inReset)) {
        booted_ = false;
        return;
    }
    if (!wasRunning && sopMode == 4) {
        boot();
    }
}

// Forgets settings, queues and any running frames. faults_ is left alone, so one-shot faults
// already used up don't come back after a reset, and those left still apply. crcType_ stays too:
// the boot events use the type of the last message before the reset, or 1 if there was none.
void SimChip::boot()
{
    inbound_.clear();
    outbound_.clear();
    readOffset_ = 0;
    // An empty last reply is what stops handleMessage() from treating the first command after a
    // boot as a retry.
    lastReply_.clear();
    lastSequence_ = 0xFF;
    pendingRecord_.clear();
    records_.clear();
    profiles_.clear();
    chirps_.assign(kMaxChirps, ChirpConfig{});
    dynChirps_.clear();
    downloadedBytes_ = 0;
    downloadRemaining_ = 0;
    frameCount_ = 0;
    framePeriod_ = {};
    framesRunning_ = false;
    booted_ = true;
    if (!faults_.noBoot) {
        // Power-up time, two power-up status words, two boot test status words.
        const std::uint32_t payload[5] = {1200u + index_, 0x1u, 0x0u, 0x3FFu, 0x0u};
        queueEvent(mmwl::kMssEventMessage, mmwl::kMssPowerUpEvent, bytesOf(payload));
    }
    if (faults_.bssFault) {
        queueEvent(mmwl::kBssEventMessage, mmwl::kCpuFaultEvent, bytesOf(std::uint32_t{0xDEAD}));
    }
}

std::size_t SimChip::downloadedBytes() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return downloadedBytes_;
}

void SimChip::spiWrite(const std::uint8_t word[2])
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!booted_) {
        return;
    }
    // The port sends the second byte of each pair of the library's buffer first.
    receiveByte(word[1]);
    receiveByte(word[0]);
}

void SimChip::spiRead(std::uint8_t word[2])
{
    std::lock_guard<std::mutex> lock(mutex_);
    // With no message waiting, or before boot, the host reads 0xFF bytes.
    std::uint8_t pair[2] = {0xFF, 0xFF};
    if (booted_ && !outbound_.empty()) {
        // A message may be swapped for a shorter one only before its first byte has gone out, as
        // readOffset_ would not fit the new length.
        if (readOffset_ == 0) {
            shortenIfDue(outbound_.front());
        }
        const Bytes& front = outbound_.front();
        // Taking two bytes at once relies on every queued message having an even length.
        pair[0] = front[readOffset_];
        pair[1] = front[readOffset_ + 1];
        readOffset_ += 2;
        if (readOffset_ >= front.size()) {
            outbound_.pop_front();
            readOffset_ = 0;
        }
    }
    // The same byte swap as in spiWrite(), for the other direction.
    word[0] = pair[1];
    word[1] = pair[0];
}

bool SimChip::hostIrqPending() const
{
    // Time passing ends a counted run of frames even when only the line is looked at.
    SimChip& self = const_cast<SimChip&>(*this);
    std::lock_guard<std::mutex> lock(mutex_);
    // Runs before the queue is looked at, so a frame end that is due raises the line in this very
    // call. The cast above is valid only as long as no SimChip object is itself declared const.
    self.checkFrameRunOut();
    return booted_ && !outbound_.empty();
}

// A frame count of 0 means frames run until stopped, so the end time is ignored then. Clearing
// framesRunning_ first makes sure one run raises at most one end event, and the run ends even when
// the fault withholds that event.
void SimChip::checkFrameRunOut()
{
    if (framesRunning_ && frameCount_ != 0 && Clock::now() >= framesEnd_) {
        framesRunning_ = false;
        if (!faults_.noFrameEnd) {
            queueEvent(mmwl::kBssEventMessage, mmwl::kFrameEndEvent, {});
        }
    }
}

// The size tests fire only at exactly 2 and 4 bytes, so each sync word is checked once. A mismatch
// drops what was gathered, and the hunt goes on with the next pair.
void SimChip::receiveByte(std::uint8_t byte)
{
    inbound_.push_back(byte);
    // Hunt for the sync words a byte pair at a time.
    if (inbound_.size() == 2 && mmwl::readLe16(inbound_.data()) != mmwl::kHostSync0) {
        inbound_.clear();
        return;
    }
    if (inbound_.size() == 4 && mmwl::readLe16(inbound_.data() + 2) != mmwl::kHostSync1) {
        inbound_.clear();
        return;
    }
    const std::size_t headerEnd = mmwl::kSyncBytes + mmwl::kHeaderBytes;
    if (inbound_.size() < headerEnd) {
        return;
    }
    mmwl::MessageHeader header{};
    if (!mmwl::decodeHeader(inbound_.data() + kCoveredOffset, header)) {
        inbound_.clear();
        return;
    }
    // The message on the wire holds the padded payload, while header.payloadLength is the length
    // without padding. Both this count and the CRC include the padding.
    const std::size_t covered = mmwl::kHeaderBytes + static_cast<std::size_t>(mmwl::paddedLength(header.payloadLength));
    const std::size_t total = mmwl::kSyncBytes + covered + static_cast<std::size_t>(mmwl::crcBytes(header.crcType));
    if (inbound_.size() < total) {
        return;
    }
    // The pointer passed on reaches into inbound_, so the buffer may be cleared only after the
    // call.
    handleMessage(header, inbound_.data() + kCoveredOffset, covered);
    inbound_.clear();
}

// Answers one complete message. The CRC to compare with must follow the covered bytes directly. Of
// the checks below the first that applies wins, so a message with a bad CRC uses up no fault, and
// one message uses up either an error reply or a wrong id, not both. In all three cases the
// command is not carried out.
void SimChip::handleMessage(const mmwl::MessageHeader& header, const std::uint8_t* covered, std::size_t coveredLength)
{
    // Events queued from here on use the CRC type the host last sent.
    crcType_ = header.crcType;
    const std::uint8_t sequence = header.flags >> mmwl::kSequenceShift;
    if ((header.flags & mmwl::kRetryBits) != 0 && sequence == lastSequence_ && header.messageId == lastCommand_ &&
        header.chunkIndex == lastChunk_ && !lastReply_.empty()) {
        // The host missed our reply: send it again without acting twice.
        sendReply(lastReply_);
        return;
    }
    std::uint8_t crc[mmwl::kMaxCrcBytes];
    const int crcLength = chipCrc(covered, coveredLength, header.crcType, crc);
    Reply reply;
    std::deque<Bytes> events;
    bool wrongId = false;
    if (std::memcmp(crc, covered + coveredLength, static_cast<std::size_t>(crcLength)) != 0) {
        reply.status = kSimCorruptStatus;
    } else if (faults_.errorReply > 0) {
        --faults_.errorReply;
        reply.status = kSimErrorStatus;
    } else if (faults_.wrongReplyId > 0) {
        // Not acted on: the host sends the command again under its next sequence number.
        --faults_.wrongReplyId;
        wrongId = true;
    } else {
        // Events the command raises go out after its reply.
        events.swap(outbound_);
        reply = execute(header, covered + mmwl::kHeaderBytes);
        std::swap(events, outbound_);
    }
    // The reply echoes the command's header, so the host can match sequence, sub-block and chunk.
    // Rebuilding flags from the sequence drops the retry bits.
    mmwl::MessageHeader replyHeader = header;
    replyHeader.messageId = static_cast<std::uint16_t>(header.messageId + (wrongId ? 1 : 0));
    replyHeader.messageClass = MessageClass::Reply;
    replyHeader.status = reply.status;
    replyHeader.payloadLength = static_cast<std::uint16_t>(reply.payload.size());
    replyHeader.flags = static_cast<std::uint8_t>(sequence << mmwl::kSequenceShift);
    // Kept even when sendReply() then loses the reply, since a retry is answered from here. The id
    // stored below is the command's own, also when the reply carries the wrong one.
    lastReply_ = frameMessage(replyHeader, reply.payload);
    lastSequence_ = sequence;
    lastCommand_ = header.messageId;
    lastChunk_ = header.chunkIndex;
    sendReply(lastReply_);
    for (Bytes& event : events) {
        outbound_.push_back(std::move(event));
    }
}

// Works on its own copy, so a spoiled CRC never reaches lastReply_ and a retry can get the intact
// reply. Resent replies pass through here as well: with loseReply at 2, the reply and its first
// resend are both lost. A lost reply doesn't use up a bad CRC.
void SimChip::sendReply(Bytes reply)
{
    if (faults_.loseReply > 0) {
        --faults_.loseReply;
        return;
    }
    if (faults_.badCrc > 0) {
        --faults_.badCrc;
        // The frame ends with its CRC, so this flips a CRC byte and leaves the header and payload
        // intact.
        reply.back() ^= 0xFF;
    }
    outbound_.push_back(std::move(reply));
}

// A getter returns the slice of its record that chunkIndex selects. A setter fills pendingRecord_
// chunk by chunk and acts only on the last one; earlier chunks are just answered with status 0.
SimChip::Reply SimChip::execute(const mmwl::MessageHeader& header, const std::uint8_t* payload)
{
    const auto command = static_cast<Command>(header.messageId);
    const std::size_t offset = static_cast<std::size_t>(header.chunkIndex) * mmwl::kMaxPayloadBytes;
    Reply reply;
    if (header.messageClass == MessageClass::Get) {
        const Bytes record = readRecord(command, header.subBlock, header.recordLength);
        const std::size_t end = std::min<std::size_t>(record.size(), offset + mmwl::kMaxPayloadBytes);
        // A chunk index past the record's end gives an empty payload with status 0.
        if (offset < end) {
            reply.payload.assign(record.begin() + static_cast<std::ptrdiff_t>(offset),
                                 record.begin() + static_cast<std::ptrdiff_t>(end));
        }
        return reply;
    }
    // Chunk 0 starts a new record of the announced length, filled with zeros, and drops any
    // unfinished one.
    if (header.chunkIndex == 0) {
        pendingRecord_.assign(header.recordLength, 0);
    }
    // Later chunks must announce the same record length and fit inside it, which also keeps the
    // copy below within the buffer.
    if (pendingRecord_.size() != header.recordLength || offset + header.payloadLength > pendingRecord_.size()) {
        reply.status = kSimCorruptStatus;
        return reply;
    }
    if (header.payloadLength != 0) {
        std::memcpy(pendingRecord_.data() + offset, payload, header.payloadLength);
    }
    if (header.chunkIndex + 1 < header.chunkCount) {
        return reply;
    }
    switch (command) {
    // For a download the sub-block field carries the number of chunks still to come.
    case Command::DeviceFileDownload:
        reply.status = takeDownloadChunk(header.subBlock, pendingRecord_);
        break;
    case Command::FrameStartStop: {
        FrameStartStop request{};
        std::memcpy(&request, pendingRecord_.data(), std::min(sizeof request, pendingRecord_.size()));
        // A value other than 1 stops the frames.
        if (request.startStop == 1) {
            startFrames();
        } else {
            reply.status = stopFrames();
        }
        break;
    }
    case Command::SensorStart:
        startFrames();
        break;
    case Command::SensorStop:
        reply.status = stopFrames();
        break;
    // Commands without a case of their own in either switch are still stored and answered with
    // status 0.
    default:
        applyRecord(command, header.subBlock, pendingRecord_);
        break;
    }
    return reply;
}

// Keeps the raw record under its command and sub-block, replacing an earlier one, then updates the
// state that other commands use.
void SimChip::applyRecord(Command command, std::uint16_t key, const Bytes& record)
{
    records_[{static_cast<std::uint16_t>(command), key}] = record;
    switch (command) {
    case Command::DeviceRfStart:
        if (!faults_.noRfStart) {
            queueEvent(mmwl::kMssEventMessage, mmwl::kBssPowerUpEvent, {});
        }
        break;
    // Restoring calibration data raises the same event as RfInit, so noRfInit withholds it for
    // both.
    case Command::RfInit:
    case Command::CalibrationDataRestoreConfig:
        if (!faults_.noRfInit) {
            queueEvent(mmwl::kBssEventMessage, mmwl::kRfInitEvent, bytesOf(std::uint32_t{0}));
        }
        break;
    case Command::SetGpAdcConfig:
        queueEvent(mmwl::kBssEventMessage, mmwl::kMonitoringReportEvent, Bytes(kMonitoringReportBytes, 0x20));
        break;
    case Command::SetProfileConfig:
        // A record may hold several profiles back to back; a partial one at the end is ignored.
        // They are filed under their own profileId, which the getter looks up by its sub-block.
        for (std::size_t at = 0; at + sizeof(ProfileConfig) <= record.size(); at += sizeof(ProfileConfig)) {
            ProfileConfig profile;
            std::memcpy(&profile, record.data() + at, sizeof profile);
            profiles_[profile.profileId] = profile;
        }
        break;
    case Command::SetChirpConfig:
        for (std::size_t at = 0; at + sizeof(ChirpConfig) <= record.size(); at += sizeof(ChirpConfig)) {
            ChirpConfig entry;
            std::memcpy(&entry, record.data() + at, sizeof entry);
            // The range includes its end: an entry for 3 to 5 fills chirps 3, 4 and 5, each then
            // naming only itself as start and end. A start above the end writes nothing, and a
            // range past the table is cut off.
            for (std::size_t c = entry.chirpStartIdx; c <= entry.chirpEndIdx && c < kMaxChirps; ++c) {
                chirps_[c] = entry;
                chirps_[c].chirpStartIdx = static_cast<std::uint16_t>(c);
                chirps_[c].chirpEndIdx = static_cast<std::uint16_t>(c);
            }
        }
        break;
    case Command::DynamicChirpConfig: {
        DynChirpConfig dynamic{};
        std::memcpy(&dynamic, record.data(), std::min(sizeof dynamic, record.size()));
        dynChirps_.push_back(dynamic);
        break;
    }
    case Command::DynamicChirpEnable:
        // Applied in order of arrival, so a later record wins where two set the same field.
        // Clearing the list means a second enable without new records changes nothing.
        for (const DynChirpConfig& dynamic : dynChirps_) {
            applyDynChirpRecord(dynamic, chirps_);
        }
        dynChirps_.clear();
        break;
    case Command::SetFrameConfig: {
        FrameConfig frame{};
        std::memcpy(&frame, record.data(), std::min(sizeof frame, record.size()));
        // Simple and advanced frame settings share these two members, so whichever came last
        // governs the next start.
        frameCount_ = frame.numFrames;
        // The period counts units of 5 ns: 8,000,000 units make 40 ms. Widening to 64 bits first
        // keeps the product from wrapping.
        framePeriod_ = std::chrono::nanoseconds(std::uint64_t{frame.framePeriodicity} * 5);
        break;
    }
    case Command::SetAdvFrameConfig: {
        AdvFrameConfig frame{};
        std::memcpy(&frame, record.data(), std::min(sizeof frame, record.size()));
        std::uint64_t period = 0;
        // An advanced frame lasts as long as its sub-frames together: two of 2,000,000 units give
        // 4,000,000 x 5 ns = 20 ms. Counts above kMaxSubFrames are cut to it.
        for (int s = 0; s < std::min<int>(frame.frameSeq.numOfSubFrames, kMaxSubFrames); ++s) {
            period += frame.frameSeq.subFrameCfg[s].subFramePeriodicity;
        }
        frameCount_ = frame.frameSeq.numFrames;
        framePeriod_ = std::chrono::nanoseconds(period * 5);
        break;
    }
    default:
        break;
    }
}

// Builds the whole record afresh for each chunk the host asks for, so the chunks agree only while
// the settings stay the same. Commands without a case read as zeros.
SimChip::Bytes SimChip::readRecord(Command command, std::uint16_t key, std::size_t length) const
{
    Bytes record;
    switch (command) {
    case Command::DeviceGetVersion:
        record = bytesOf(firmwareVersion());
        break;
    case Command::GetMsg17Sb3: {
        const DieId id{0x5A0000u | index_, 0x1C2u + 16u * index_, 0x0B17u, 0x3000u + index_};
        record = bytesOf(id);
        break;
    }
    case Command::CalibrationDataStoreConfig: {
        CalibrationDataRecord block{};
        for (int c = 0; c < kCalibrationChunks; ++c) {
            block.chunk[c].numOfChunk = kCalibrationChunks;
            block.chunk[c].chunkId = static_cast<std::uint16_t>(c);
            for (int b = 0; b < kCalibrationChunkDataBytes; ++b) {
                // A repeatable pattern, cut to a byte, that differs between chunks and chips: chip
                // 1, chunk 2, byte 0 gives 0 + 14 + 31 = 45.
                block.chunk[c].calData[b] = static_cast<std::uint8_t>(b + 7 * c + 31 * index_);
            }
        }
        record = bytesOf(block);
        break;
    }
    case Command::PhShiftCalibrationDataStoreConfig: {
        PhShiftCalibrationRecord block{};
        for (int t = 0; t < kCalibrationChunks; ++t) {
            block.tx[t].txIndex = static_cast<std::uint8_t>(t);
            block.tx[t].calibApply = 1;
            for (int b = 0; b < kPhShiftCalibrationDataBytes; ++b) {
                // Chip 1, entry 2, byte 3 gives 6 + 2 + 17 = 25.
                block.tx[t].observedPhShiftData[b] = static_cast<std::uint8_t>(2 * b + t + 17 * index_);
            }
        }
        record = bytesOf(block);
        break;
    }
    case Command::GetProfileConfig: {
        const auto found = profiles_.find(key);
        record = bytesOf(found != profiles_.end() ? found->second : ProfileConfig{});
        break;
    }
    case Command::GetChirpConfig:
        // Adds entries from chirp key on until the asked length is reached; the resize at the end
        // trims the last one if it sticks out.
        for (std::size_t c = key; record.size() < length; ++c) {
            const Bytes entry = bytesOf(c < kMaxChirps ? chirps_[c] : ChirpConfig{});
            record.insert(record.end(), entry.begin(), entry.end());
        }
        break;
    case Command::GetAdvFrameConfig: {
        // Hands back what was set under sub-block 0, or zeros if nothing was.
        const auto found = records_.find({static_cast<std::uint16_t>(Command::SetAdvFrameConfig), 0});
        if (found != records_.end()) {
            record = found->second;
        }
        break;
    }
    default:
        break;
    }
    // Cuts or zero-fills the record, so the caller gets exactly the length it asked for.
    record.resize(length, 0);
    return record;
}

// Here remaining is the number of chunks after this one, so it must drop by one each time until it
// reaches 0 and the stream is complete.
std::int16_t SimChip::takeDownloadChunk(std::uint16_t remaining, const Bytes& record)
{
    FileDownloadChunk chunk{};
    std::memcpy(&chunk, record.data(), std::min(sizeof chunk, record.size()));
    const bool sane = chunk.chunkLen > 0 && chunk.chunkLen <= kFileDownloadChunkBytes;
    const bool continues = downloadRemaining_ > 0 && remaining == downloadRemaining_ - 1;
    // Between streams the loader takes only a first chunk: a header whose length accounts for the
    // chunk's own length and the chunks announced after it.
    std::uint32_t streamLength = 0;
    if (chunk.chunkLen >= 8) {
        std::memcpy(&streamLength, chunk.data + 4, sizeof streamLength);
        streamLength += 8;
    }
    // A length field of 92 announces a stream of 100 bytes. If that fits in one chunk, the chunk
    // must be 100 bytes long with 0 remaining; a longer stream needs a full first chunk and the
    // matching count.
    const bool starts = downloadRemaining_ == 0 && chunk.chunkLen >= 8 &&
                        chunk.chunkLen == std::min<std::uint32_t>(streamLength, kFileDownloadChunkBytes) &&
                        (streamLength + kFileDownloadChunkBytes - 1) / kFileDownloadChunkBytes == remaining + 1u;
    if (!sane || !(continues || starts)) {
        // A refused chunk ends the stream, so the next one accepted has to be a first chunk.
        downloadRemaining_ = 0;
        return kSimErrorStatus;
    }
    // Reset only here, so the count of a finished or broken stream can still be read until the
    // next one starts.
    if (starts) {
        downloadedBytes_ = 0;
    }
    downloadedBytes_ += chunk.chunkLen;
    downloadRemaining_ = remaining;
    return 0;
}

// Ten frames of 40 ms end 400 ms from now. With a count of 0 the end time equals the start time,
// and checkFrameRunOut() ignores it.
void SimChip::startFrames()
{
    framesRunning_ = true;
    framesEnd_ = Clock::now() + framePeriod_ * frameCount_;
    if (!faults_.noFrameStart) {
        queueEvent(mmwl::kBssEventMessage, mmwl::kFrameStartEvent, {});
    }
}

std::int16_t SimChip::stopFrames()
{
    // A run whose time has already passed ends here first: its end event is queued and the stop is
    // answered as already stopped, instead of ending the run a second time.
    checkFrameRunOut();
    if (!framesRunning_) {
        return static_cast<std::int16_t>(kMmwlStatusFrameAlreadyStopped);
    }
    framesRunning_ = false;
    if (!faults_.noFrameEnd) {
        queueEvent(mmwl::kBssEventMessage, mmwl::kFrameEndEvent, {});
    }
    return 0;
}

// Replies and events without payload are left as they are and use up no fault. The message is
// framed again rather than cut, so its length fields and CRC match and only the missing payload
// shows.
void SimChip::shortenIfDue(Bytes& message)
{
    mmwl::MessageHeader header{};
    if (faults_.shortPayload == 0 || !mmwl::decodeHeader(message.data() + kCoveredOffset, header) ||
        header.messageClass != MessageClass::Event || header.payloadLength == 0) {
        return;
    }
    --faults_.shortPayload;
    header.payloadLength = 0;
    header.recordLength = 0;
    message = frameMessage(header, {});
}

// Events always fit in one chunk, so record length and payload length are the same.
void SimChip::queueEvent(std::uint16_t messageId, std::uint16_t subBlock, Bytes payload)
{
    mmwl::MessageHeader header{};
    header.messageId = messageId;
    header.messageClass = MessageClass::Event;
    header.payloadLength = static_cast<std::uint16_t>(payload.size());
    header.crcType = crcType_;
    header.subBlock = subBlock;
    header.chunkCount = 1;
    header.recordLength = header.payloadLength;
    outbound_.push_back(frameMessage(header, payload));
}

// The caller sets header.payloadLength to the real payload size; the zero padding after it shows
// only in the frame's length and in the CRC.
SimChip::Bytes SimChip::frameMessage(const mmwl::MessageHeader& header, const Bytes& payload) const
{
    const std::size_t padded = static_cast<std::size_t>(mmwl::paddedLength(static_cast<int>(payload.size())));
    // Leaves room for the longest CRC, as the real length is known only once chipCrc() returns;
    // the resize below trims the rest.
    Bytes message(mmwl::kSyncBytes + mmwl::kHeaderBytes + padded + mmwl::kMaxCrcBytes, 0);
    mmwl::writeLe16(message.data(), mmwl::kChipSync0);
    mmwl::writeLe16(message.data() + 2, mmwl::kChipSync1);
    // The header must be written before the CRC is taken, because the CRC covers it.
    mmwl::encodeHeader(header, message.data() + kCoveredOffset);
    std::copy(payload.begin(), payload.end(), message.begin() + mmwl::kSyncBytes + mmwl::kHeaderBytes);
    const std::size_t covered = mmwl::kHeaderBytes + padded;
    const int crcLength =
        chipCrc(message.data() + kCoveredOffset, covered, header.crcType, message.data() + kCoveredOffset + covered);
    message.resize(mmwl::kSyncBytes + covered + static_cast<std::size_t>(crcLength));
    return message;
}

}  // namespace kelvaro::sim
