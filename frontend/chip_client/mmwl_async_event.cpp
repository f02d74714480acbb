/*
 * Turns the chip library's asynchronous events into console lines and into the status bits that
 * the configuration steps wait on. The callback at the end splits the event id, wraps the payload
 * with its length and hands both to one handler per message: MSS, BSS or link error. Events that a
 * step may await go through markEvent, or through a block that holds the status lock for both the
 * bit and the print; the rest only print a line. The status record is shared with the main thread,
 * so its bits and the monitoring copy change only under that lock.
 */
#include "chip_client/chip_status.h"
#include "chip_client/frontend_state.h"
#include "chip_client/mmwl_callbacks.h"
#include "chip_client/mmwl_device_map.h"

#include <mmwavelink/mmwl_errors.h>
#include <mmwavelink/mmwl_message.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The event's payload, read only within its length.
class Payload {
public:
    // A null pointer counts as length 0, whatever length came with it, so a single check of holds
    // covers both a missing and a short payload.
    Payload(const std::uint8_t* data, std::uint16_t length) : data_(data), length_(data == nullptr ? 0 : length) {}

    bool holds(std::size_t bytes) const { return length_ >= bytes; }

    // The caller must have checked holds(4 * (index + 1)) first, since nothing is checked here.
    // The bytes are copied rather than read through a cast pointer because the payload need not be
    // aligned for a 32-bit read.
    std::uint32_t word32(int index) const
    {
        std::uint32_t value;
        std::memcpy(&value, data_ + 4 * index, sizeof value);
        return value;
    }

    // The index counts 16-bit words, so word16(1) starts at byte 2 while word32(1) starts at byte
    // 4. The caller checks the length here too.
    std::uint16_t word16(int index) const
    {
        std::uint16_t value;
        std::memcpy(&value, data_ + 2 * index, sizeof value);
        return value;
    }

    const std::uint8_t* data() const { return data_; }

private:
    // Borrowed from the caller of the callback: whatever must outlive the event has to be copied,
    // as the monitoring report is.
    const std::uint8_t* data_;
    std::uint16_t length_;
};

// Also printed for a payload that is present but too short, not just for a null one.
void printNullPayload()
{
    std::puts("NULL payload!");
}

// "Device map %u : <name> [0x%x]... <suffix>" with `words` payload words of
// `wordBytes` each; a shorter payload prints the line without values and the
// null-payload line.
void printWordEvent(unsigned map, const char* name, const char* suffix, const Payload& payload, int words,
                    int wordBytes = 4)
{
    // All or nothing: two words of 4 bytes need 8, so a payload of 7 bytes prints no value at all,
    // not even the first word.
    if (!payload.holds(static_cast<std::size_t>(words * wordBytes))) {
        std::printf("Device map %u : %s %s\n\n", map, name, suffix);
        printNullPayload();
        return;
    }
    std::string line = "Device map " + std::to_string(map) + " : " + name;
    // The longest value, " [0xffffffff]", takes 13 characters and the terminator, so 16 bytes hold
    // it.
    char value[16];
    for (int i = 0; i < words; ++i) {
        std::snprintf(value, sizeof value, " [0x%x]", wordBytes == 4 ? payload.word32(i) : payload.word16(i));
        line += value;
    }
    std::printf("%s %s\n\n", line.c_str(), suffix);
}

void printUnhandled(std::uint16_t messageId, std::uint16_t subBlock)
{
    std::printf("Unhandled Async Event msgId: 0x%x, asyncSB:0x%x  \n\n", messageId, subBlock);
}

// Sets the event's status bit and prints its line under the status lock, so that a thread that sees the
// bit finds the line already printed.
void markEvent(StatusByte byte, unsigned map, const char* event)
{
    // Taken here, so a caller must not already hold the lock. Events that print more under the
    // same lock set their bit with setStatusBitsLocked instead.
    StatusLockGuard lock;
    setStatusBitsLocked(byte, static_cast<DeviceMap>(map));
    std::printf("Device map %u : %s\n\n", map, event);
}

// Handles the sub-blocks of the MSS message. Power-up and the CPU, ESM and boot faults leave a
// status bit; the latent fault, periodic test and RF error events only print their words.
void mssEvent(unsigned map, std::uint16_t subBlock, const Payload& payload)
{
    switch (subBlock) {
    case mmwl::kMssPowerUpEvent: {
        // Written out instead of calling markEvent because the payload's values must also be
        // printed before the lock is released. The bit is set before the payload is looked at, so
        // a short payload does not keep a wait for the power-up from ending.
        StatusLockGuard lock;
        setStatusBitsLocked(StatusByte::MssPowerUp, static_cast<DeviceMap>(map));
        std::printf("Device map %u : MSS Power Up Async event\n\n", map);
        // Five words of 4 bytes, the last one read being word 4.
        if (payload.holds(20)) {
            std::printf(
                "PowerUp Time = %d, PowerUp Status 1 = 0x%x, PowerUp Status 2 = 0x%x, BootTestStatus 1 = "
                "0x%x, BootTestStatus 2 = 0x%x\n\n",
                static_cast<int>(payload.word32(0)), payload.word32(1), payload.word32(2), payload.word32(3),
                payload.word32(4));
        } else {
            printNullPayload();
        }
        break;
    }
    // The BSS power-up is reported in the MSS message, which is why its bit is set here and not in
    // bssEvent.
    case mmwl::kBssPowerUpEvent:
        markEvent(StatusByte::BssPowerUp, map, "BSS Power Up Async event");
        break;
    case 2:
        markEvent(StatusByte::MssCpuFault, map, "MSS CPU Fault Async event");
        break;
    case 3: {
        StatusLockGuard lock;
        setStatusBitsLocked(StatusByte::EsmFault, static_cast<DeviceMap>(map));
        std::printf("Device map %u : MSS ESM Fault Async event\n\n", map);
        if (payload.holds(8)) {
            std::printf("ESM Grp1 Error = 0x%x, ESM Grp2 Error = 0x%x\n\n", payload.word32(0), payload.word32(1));
        } else {
            printNullPayload();
        }
        break;
    }
    case 5:
        markEvent(StatusByte::MssBootError, map, "MSS Boot Error Status Async event");
        break;
    case 6:
        printWordEvent(map, "MSS Latent fault", "Async event", payload, 2);
        break;
    case 7:
        printWordEvent(map, "MSS periodic test", "Async event", payload, 1);
        break;
    case 8:
        printWordEvent(map, "MSS RF Error", "Status Async event", payload, 1);
        break;
    default:
        printUnhandled(mmwl::kMssEventMessage, subBlock);
        break;
    }
}

void bssEvent(unsigned map, std::uint16_t subBlock, const Payload& payload)
{
    switch (subBlock) {
    case mmwl::kCpuFaultEvent:
        // The chip's RF side is gone: mark it so that waits including it give up.
        markEvent(StatusByte::BssCpuFault, map, "BSS CPU Fault Async event");
        break;
    case 3:
        std::printf("Device map %u : BSS ESM Fault Async event\n\n", map);
        break;
    case mmwl::kRfInitEvent:
        markEvent(StatusByte::RfInit, map, "RF-Init Async event");
        break;
    case mmwl::kFrameStartEvent:
        markEvent(StatusByte::FrameStarted, map, "Frame Start Async event");
        break;
    case mmwl::kMonitoringReportEvent: {
        // Copy and bit change under one lock, so a thread that sees the bit does not read a
        // half-written report. The chips share this one copy, and a later report from another chip
        // replaces it. With a short payload the earlier copy stays and the bit is still set.
        StatusLockGuard lock;
        if (payload.holds(kMonitoringReportBytes)) {
            std::memcpy(frontendState().status.monitoringReport, payload.data(), kMonitoringReportBytes);
        } else {
            printNullPayload();
        }
        setStatusBitsLocked(StatusByte::GpAdcReport, static_cast<DeviceMap>(map));
        break;
    }
    // Takes back the bit that the frame start event set, so the bit stands for frames now running
    // and a wait for their end watches it fall.
    case mmwl::kFrameEndEvent: {
        StatusLockGuard lock;
        clearStatusBitsLocked(StatusByte::FrameStarted, static_cast<DeviceMap>(map));
        std::printf("Device map %u : Frame End Async event\n\n", map);
        break;
    }
    case 17: {
        // printWordEvent takes no lock itself, so it may be called with the lock held.
        StatusLockGuard lock;
        printWordEvent(map, "Cal Mon Time Unit Fail", "Async event", payload, 1, 2);
        break;
    }
    case 18:
        printWordEvent(map, "Run time Calibration Report", "Async event", payload, 1);
        break;
    case 19:
        printWordEvent(map, "Dig Latent Fault report", "Async event", payload, 1);
        break;
    case 22:
        printWordEvent(map, "Dig periodic report", "Async event", payload, 1);
        break;
    default:
        printUnhandled(mmwl::kBssEventMessage, subBlock);
        break;
    }
}

void linkErrorEvent(unsigned map, std::uint16_t subBlock, const Payload& payload)
{
    // Sub-blocks other than 0 are dropped without a line.
    if (subBlock != 0) {
        return;
    }
    if (!payload.holds(4)) {
        printNullPayload();
        return;
    }
    // The first payload word is the library's error code, made signed to compare with its
    // constants. Other codes print nothing.
    switch (static_cast<std::int32_t>(payload.word32(0))) {
    case kMmwlErrCrc:
        std::printf("Device map %u : CRC mismatched in the received Async-Event msg\n\n", map);
        break;
    case kMmwlErrChecksum:
        std::printf("Device map %u : Checksum mismatched in the received msg\n\n", map);
        break;
    case kMmwlErrIrqTimeout:
        std::printf("Device map %u : HostIRQ polling timed out\n\n", map);
        break;
    case kMmwlErrOsIf:
        std::printf("Device map %u : mmWaveLink OS_IF error \n\n", map);
        break;
    default:
        break;
    }
}

}  // namespace

void MMWL_asyncEventCallback(std::uint8_t deviceIndex, std::uint16_t eventId, std::uint16_t payloadLength,
                             const std::uint8_t* payload)
{
    // The low 5 bits are the sub-block and the rest the message: 0x0405 gives message 0x20 and
    // sub-block 5.
    const std::uint16_t messageId = eventId >> 5;
    const std::uint16_t subBlock = eventId & 0x1F;
    // An index above 3 prints its error and gives map 0; the event is still decoded, but names no
    // chip.
    const unsigned map = MMWL_deviceMapFromIndex(deviceIndex);
    const Payload data(payload, payloadLength);
    switch (messageId) {
    case mmwl::kMssEventMessage:
        mssEvent(map, subBlock, data);
        break;
    case mmwl::kBssEventMessage:
        bssEvent(map, subBlock, data);
        break;
    case mmwl::kLinkErrorEventMessage:
        linkErrorEvent(map, subBlock, data);
        break;
    default:
        std::printf("Device map %u : Unhandled Async Event msgId: 0x%x, asyncSB:0x%x  \n\n", map, messageId, subBlock);
        break;
    }
}
