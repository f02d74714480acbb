#pragma once

// The library's message transport, spoken by both ends of the SPI link.
//
//   bytes 0-3    sync words: 0x1234 0x4321 host to chip, 0x5678 0x8765 chip to host
//   bytes 4-19   header:
//     4-5        opcode: message id in bits 0-11, message class in bits 12-15
//     6-7        payload bytes in this message (at most kMaxPayloadBytes)
//     8          CRC type (0, 1, 2: 16, 32, 64 bits; above 2: 64 bits)
//     9          flags: command sequence number in bits 4-7, retry bits 0-1
//     10-11      status (replies; 0 in commands and events)
//     12-13      sub-block: event number, or a command's key (profile id, first chirp, ...)
//     14, 15     chunk index and chunk count of a record split over several messages
//     16-17      length of the whole record
//     18-19      header checksum: ones' complement of the sum of the header words at 4-17
//   payload      padded to whole 16-bit words
//   CRC          of bytes 4 to the end of the padded payload, 2, 4 or 8 bytes, least significant first
//
// All fields are little-endian. A record longer than one payload travels as
// consecutive chunks of kMaxPayloadBytes, each a command with its own reply; a
// getter asks for one chunk of the record at a time.

#include <cstdint>

namespace mmwl {

constexpr std::uint16_t kHostSync0 = 0x1234;
constexpr std::uint16_t kHostSync1 = 0x4321;
constexpr std::uint16_t kChipSync0 = 0x5678;
constexpr std::uint16_t kChipSync1 = 0x8765;

constexpr int kSyncBytes = 4;
constexpr int kHeaderBytes = 16;
constexpr int kMaxPayloadBytes = 256;
constexpr int kMaxCrcBytes = 8;
constexpr int kMaxMessageBytes = kSyncBytes + kHeaderBytes + kMaxPayloadBytes + kMaxCrcBytes;
constexpr int kFlagsOffset = 9;

constexpr std::uint8_t kRetryBits = 0x03;
constexpr int kSequenceShift = 4;

enum class MessageClass : std::uint8_t { Set = 0, Get = 1, Reply = 2, Event = 3 };

// Message ids of the asynchronous events; the event id handed to the client is
// (message id << 5) | sub-block.
constexpr std::uint16_t kBssEventMessage = 0x80;
constexpr std::uint16_t kMssEventMessage = 0x280;
// Raised by the library itself, with the error code as payload.
constexpr std::uint16_t kLinkErrorEventMessage = 0x380;

constexpr std::uint16_t kMssPowerUpEvent = 0;
constexpr std::uint16_t kBssPowerUpEvent = 1;
constexpr std::uint16_t kCpuFaultEvent = 2;
constexpr std::uint16_t kEsmFaultEvent = 3;
constexpr std::uint16_t kRfInitEvent = 4;
constexpr std::uint16_t kFrameStartEvent = 11;
constexpr std::uint16_t kMonitoringReportEvent = 12;
constexpr std::uint16_t kFrameEndEvent = 15;

constexpr std::uint16_t eventId(std::uint16_t messageId, std::uint16_t subBlock)
{
    return static_cast<std::uint16_t>((messageId << 5) | (subBlock & 0x1F));
}

struct MessageHeader {
    std::uint16_t messageId;
    MessageClass messageClass;
    std::uint16_t payloadLength;
    std::uint8_t crcType;
    std::uint8_t flags;
    std::int16_t status;
    std::uint16_t subBlock;
    std::uint8_t chunkIndex;
    std::uint8_t chunkCount;
    std::uint16_t recordLength;
};

// Bytes of the CRC that follows a message of this CRC type.
int crcBytes(std::uint8_t crcType);

int paddedLength(int payloadLength);

// Writes the header with its checksum into 16 bytes.
void encodeHeader(const MessageHeader& header, std::uint8_t* out);

// False when the checksum does not match or a field is out of range.
bool decodeHeader(const std::uint8_t* in, MessageHeader& header);

std::uint16_t readLe16(const std::uint8_t* p);
void writeLe16(std::uint8_t* p, std::uint16_t value);

// Chunks of a record of this length (1 for an empty record).
int chunkCount(int recordLength);

}  // namespace mmwl
