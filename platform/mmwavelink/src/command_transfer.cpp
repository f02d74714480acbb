/*
 * Carries one record to or from the chips named in a device map, as a run of command messages.
 * setRecord and getRecord both enter transferOnChips, which checks the arguments, holds the global
 * lock for the whole transfer and visits the chips in ascending order. transferRecord cuts the
 * record into chunks and passes them one by one to rlDriverCmdWriter. The first failure ends the
 * transfer, and chunks or chips already served are not rolled back.
 */
#include "command_transfer.h"

#include "driver_state.h"

#include <mmwavelink/mmwl_driver.h>
#include <mmwavelink/mmwl_errors.h>

#include <algorithm>
#include <cstring>

namespace {

// The header holds the chunk index and count in one byte each, so a record may fill at most 255
// payloads.
constexpr std::size_t kMaxRecordBytes = 255 * mmwl::kMaxPayloadBytes;

// Holds the global lock for a scope. Locking can fail, so callers must test held() before going
// on; the destructor unlocks only what was taken.
class GlobalCommandLock {
public:
    GlobalCommandLock() : held_(gDriver.client.lockObjLock(&gDriver.globalLock, kWaitForever) == 0) {}
    ~GlobalCommandLock()
    {
        if (held_) {
            gDriver.client.lockObjUnlock(&gDriver.globalLock);
        }
    }
    GlobalCommandLock(const GlobalCommandLock&) = delete;
    GlobalCommandLock& operator=(const GlobalCommandLock&) = delete;
    bool held() const { return held_; }

private:
    bool held_;
};

// Relies on the caller for the length limit and the lock. A zero length still gives one chunk, so
// a command without a record goes out as a header with no payload.
std::int32_t transferRecord(std::uint8_t deviceIndex, mmwl::Command command, mmwl::MessageClass messageClass,
                            std::uint16_t key, std::uint8_t* record, std::size_t length)
{
    const int chunks = mmwl::chunkCount(static_cast<int>(length));
    for (int k = 0; k < chunks; ++k) {
        const std::size_t offset = static_cast<std::size_t>(k) * mmwl::kMaxPayloadBytes;
        // The last chunk takes what is left: a record of two full payloads plus 10 bytes goes as
        // three chunks, the third with 10 bytes.
        const std::size_t bytes = std::min<std::size_t>(mmwl::kMaxPayloadBytes, length - offset);
        MmwlCommandMessage message{};
        mmwl::MessageHeader& header = message.header;
        header.messageId = static_cast<std::uint16_t>(command);
        header.messageClass = messageClass;
        header.crcType = gDriver.client.crcType;
        header.subBlock = key;
        header.chunkIndex = static_cast<std::uint8_t>(k);
        header.chunkCount = static_cast<std::uint8_t>(chunks);
        header.recordLength = static_cast<std::uint16_t>(length);
        if (messageClass == mmwl::MessageClass::Set) {
            header.payloadLength = static_cast<std::uint16_t>(bytes);
            if (bytes != 0) {
                std::memcpy(message.bytes + mmwl::kSyncBytes + mmwl::kHeaderBytes, record + offset, bytes);
            }
        }
        const std::int32_t result = rlDriverCmdWriter(deviceIndex, &message);
        if (result != kMmwlOk) {
            return result;
        }
        // With an ack timeout of zero the writer returns without a reply, so there is nothing to
        // copy and record stays as the caller left it.
        if (messageClass == mmwl::MessageClass::Get && gDriver.ackTimeout.load() != 0) {
            // The size must match exactly before the copy, or a longer reply would run past this
            // chunk's part of the record.
            if (message.replyLength != bytes) {
                return kMmwlErrChecksum;
            }
            if (bytes != 0) {
                std::memcpy(record + offset, message.reply, bytes);
            }
        }
    }
    return kMmwlOk;
}

std::int32_t transferOnChips(DeviceMap map, mmwl::Command command, mmwl::MessageClass messageClass, std::uint16_t key,
                             std::uint8_t* record, std::size_t length)
{
    if (!gDriver.initialised) {
        return kMmwlErrNotInitialised;
    }
    if (map == 0 || map >= (1u << kMaxChips) || length > kMaxRecordBytes || (record == nullptr && length > 0)) {
        return kMmwlErrInvalidInput;
    }
    GlobalCommandLock lock;
    if (!lock.held()) {
        return kMmwlErrOsIf;
    }
    for (std::uint8_t i = 0; i < kMaxChips; ++i) {
        if (((map >> i) & 1u) == 0) {
            continue;
        }
        // Found out only when the loop gets here, so active chips with a lower index have had the
        // command already.
        if (!gDriver.chips[i].active) {
            return kMmwlErrNotInitialised;
        }
        const std::int32_t result = transferRecord(i, command, messageClass, key, record, length);
        if (result != kMmwlOk) {
            return result;
        }
    }
    return kMmwlOk;
}

}  // namespace

std::int32_t setRecord(DeviceMap map, mmwl::Command command, std::uint16_t key, const void* record, std::size_t length)
{
    // The record is only read on the way out.
    return transferOnChips(map, command, mmwl::MessageClass::Set, key,
                           static_cast<std::uint8_t*>(const_cast<void*>(record)), length);
}

// The chips of the map share one buffer: with chips 0 and 2 selected, chip 2's data is what
// remains.
std::int32_t getRecord(DeviceMap map, mmwl::Command command, std::uint16_t key, void* record, std::size_t length)
{
    return transferOnChips(map, command, mmwl::MessageClass::Get, key, static_cast<std::uint8_t*>(record), length);
}
