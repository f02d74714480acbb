/*
 * Translates message headers between MessageHeader and their 16 little-endian bytes, and computes
 * the lengths that go with them. encodeHeader and decodeHeader must agree on each offset, and both
 * rely on headerChecksum.
 */
#include <mmwavelink/mmwl_message.h>

namespace mmwl {

namespace {

constexpr int kChecksumOffset = 14;

// Adds seven 16-bit words, folds the carries back in and inverts: a sum of 0x12345 becomes 0x2346
// and yields 0xDCB9.
std::uint16_t headerChecksum(const std::uint8_t* header)
{
    std::uint32_t sum = 0;
    for (int i = 0; i < kChecksumOffset; i += 2) {
        sum += readLe16(header + i);
    }
    while (sum >> 16) {
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    return static_cast<std::uint16_t>(~sum);
}

}  // namespace

int crcBytes(std::uint8_t crcType)
{
    // Types 0, 1 and 2 give 2, 4 and 8 bytes; higher values also give 8.
    return crcType > 2 ? 8 : 2 << crcType;
}

int paddedLength(int payloadLength)
{
    return (payloadLength + 1) & ~1;
}

std::uint16_t readLe16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

void writeLe16(std::uint8_t* p, std::uint16_t value)
{
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8);
}

void encodeHeader(const MessageHeader& h, std::uint8_t* out)
{
    writeLe16(out + 0,
              static_cast<std::uint16_t>((h.messageId & 0x0FFF) | (static_cast<unsigned>(h.messageClass) << 12)));
    writeLe16(out + 2, h.payloadLength);
    out[4] = h.crcType;
    out[5] = h.flags;
    writeLe16(out + 6, static_cast<std::uint16_t>(h.status));
    writeLe16(out + 8, h.subBlock);
    out[10] = h.chunkIndex;
    out[11] = h.chunkCount;
    writeLe16(out + 12, h.recordLength);
    // Has to come last, as it sums the 14 bytes written above.
    writeLe16(out + kChecksumOffset, headerChecksum(out));
}

bool decodeHeader(const std::uint8_t* in, MessageHeader& h)
{
    // On a mismatch h is left untouched, whereas the range check at the end refuses after h has
    // been filled.
    if (readLe16(in + kChecksumOffset) != headerChecksum(in)) {
        return false;
    }
    const std::uint16_t opcode = readLe16(in);
    h.messageId = opcode & 0x0FFF;
    h.messageClass = static_cast<MessageClass>(opcode >> 12);
    h.payloadLength = readLe16(in + 2);
    h.crcType = in[4];
    h.flags = in[5];
    h.status = static_cast<std::int16_t>(readLe16(in + 6));
    h.subBlock = readLe16(in + 8);
    h.chunkIndex = in[10];
    h.chunkCount = in[11];
    h.recordLength = readLe16(in + 12);
    return (opcode >> 12) <= static_cast<unsigned>(MessageClass::Event) && h.payloadLength <= kMaxPayloadBytes;
}

int chunkCount(int recordLength)
{
    // Rounds up, so one byte more than a full payload takes two chunks.
    return recordLength == 0 ? 1 : (recordLength + kMaxPayloadBytes - 1) / kMaxPayloadBytes;
}

}  // namespace mmwl
