/*
 * Takes one message off a chip's link, checks its framing and CRC, and passes it on.
 * readChipMessage reads under the chip's readLock and passes the message on after releasing it. A
 * reply fills in the command the caller waits for; an event goes to the client's asyncEvent
 * callback, whether or not a command is waiting. So kMmwlOk can also mean that the awaited reply
 * has not come yet, and responseAwaited tells the difference.
 */
#include "driver_state.h"

#include <mmwavelink/mmwl_driver.h>
#include <mmwavelink/mmwl_errors.h>

#include <cstring>

namespace {

// bytes starts with the sync pattern as read from the link; header has no meaning until
// decodeHeader has succeeded.
struct ReceivedMessage {
    std::uint8_t bytes[mmwl::kMaxMessageBytes];
    mmwl::MessageHeader header;
};

std::int32_t readBytes(std::uint8_t deviceIndex, std::uint8_t* data, std::uint16_t length)
{
    const std::int32_t got = gDriver.client.commIfRead(gDriver.chips[deviceIndex].commHandle, data, length);
    rlLogSpiReadWrite(deviceIndex, data, length, SpiDirection::Read);
    return got == length ? kMmwlOk : kMmwlErrCommIf;
}

// Reads sync, header, payload and CRC; nothing beyond what the header announces
// and what the buffer holds.
std::int32_t receiveMessage(std::uint8_t deviceIndex, ReceivedMessage& message)
{
    std::uint8_t* bytes = message.bytes;
    if (readBytes(deviceIndex, bytes, mmwl::kSyncBytes + mmwl::kHeaderBytes) != kMmwlOk) {
        return kMmwlErrCommIf;
    }
    // Checked before reading on, because the header's payload length decides how many more bytes
    // to ask for.
    if (mmwl::readLe16(bytes) != mmwl::kChipSync0 || mmwl::readLe16(bytes + 2) != mmwl::kChipSync1 ||
        !mmwl::decodeHeader(bytes + mmwl::kSyncBytes, message.header) ||
        (message.header.messageClass != mmwl::MessageClass::Reply &&
         message.header.messageClass != mmwl::MessageClass::Event)) {
        return kMmwlErrChecksum;
    }
    // The CRC covers the header and the padded payload but not the sync bytes, and follows the
    // padding directly.
    const int covered = mmwl::kHeaderBytes + mmwl::paddedLength(message.header.payloadLength);
    const int crcLength = mmwl::crcBytes(message.header.crcType);
    std::uint8_t* rest = bytes + mmwl::kSyncBytes + mmwl::kHeaderBytes;
    if (readBytes(deviceIndex, rest, static_cast<std::uint16_t>(covered - mmwl::kHeaderBytes + crcLength)) != kMmwlOk) {
        return kMmwlErrCommIf;
    }
    std::uint8_t crc[mmwl::kMaxCrcBytes] = {};
    gDriver.client.crc(bytes + mmwl::kSyncBytes, static_cast<std::uint32_t>(covered), message.header.crcType, crc);
    if (std::memcmp(crc, bytes + mmwl::kSyncBytes + covered, static_cast<std::size_t>(crcLength)) != 0) {
        return kMmwlErrCrc;
    }
    return kMmwlOk;
}

void deliverLinkError(std::uint8_t deviceIndex, std::int32_t code)
{
    std::uint8_t payload[4];
    std::memcpy(payload, &code, sizeof code);
    gDriver.client.asyncEvent(deviceIndex, mmwl::eventId(mmwl::kLinkErrorEventMessage, 0), sizeof payload, payload);
}

std::int32_t takeReply(ChipDriverState& chip, const ReceivedMessage& message, MmwlCommandMessage& awaiting)
{
    const mmwl::MessageHeader& reply = message.header;
    const mmwl::MessageHeader& command = awaiting.header;
    if ((reply.flags >> mmwl::kSequenceShift) != (awaiting.bytes[mmwl::kFlagsOffset] >> mmwl::kSequenceShift)) {
        // A late reply to an earlier command: keep waiting for ours.
        return kMmwlOk;
    }
    // The sequence number matches here, so another message id or chunk is an error rather than a
    // late reply.
    if (reply.messageId != command.messageId || reply.chunkIndex != command.chunkIndex) {
        return kMmwlErrSequence;
    }
    awaiting.replyStatus = reply.status;
    awaiting.replyLength = reply.payloadLength;
    std::memcpy(awaiting.reply, message.bytes + mmwl::kSyncBytes + mmwl::kHeaderBytes, reply.payloadLength);
    // Cleared last, so that a thread that sees 0 finds status, length and payload already in
    // place.
    chip.responseAwaited.store(0);
    return reply.status;
}

}  // namespace

std::int32_t readChipMessage(std::uint8_t deviceIndex, MmwlCommandMessage* awaiting)
{
    ChipDriverState& chip = gDriver.chips[deviceIndex];
    std::unique_lock<std::mutex> readGuard(chip.readLock);
    if (!unreadInterrupt(chip)) {
        return kMmwlErrNoMessage;
    }
    chip.rxState = awaiting != nullptr ? kRxStateCmdReply : kRxStateAsync;
    ReceivedMessage message;
    const std::int32_t result = receiveMessage(deviceIndex, message);
    // Counted and unmasked after a failed read too, so one bad message does not leave the
    // interrupt masked.
    chip.handledCount.fetch_add(1);
    if (gDriver.client.unmaskHostIrq != nullptr) {
        gDriver.client.unmaskHostIrq(chip.commHandle);
    }
    // Released before the callbacks run, since one that read from the same chip would otherwise
    // deadlock.
    readGuard.unlock();

    if (result != kMmwlOk) {
        if (awaiting == nullptr) {
            deliverLinkError(deviceIndex, result);
        }
        return result;
    }
    const mmwl::MessageHeader& header = message.header;
    if (header.messageClass == mmwl::MessageClass::Reply) {
        // A reply that arrives with no command waiting is dropped.
        return awaiting != nullptr ? takeReply(chip, message, *awaiting) : kMmwlOk;
    }
    // The payload lies in the local message and is gone once this function returns.
    gDriver.client.asyncEvent(
        deviceIndex, mmwl::eventId(header.messageId, header.subBlock), header.payloadLength,
        header.payloadLength > 0 ? message.bytes + mmwl::kSyncBytes + mmwl::kHeaderBytes : nullptr);
    return kMmwlOk;
}
