#pragma once

// The driver functions that pass a command's reply between the host-interrupt
// polling thread and the thread that sent the command, and the SPI word trace.
//
// Per chip the driver keeps a response-awaited flag, an interrupt count that
// the handler advances and a handled count that advances with every message
// read; driverStateLock guards the pairs the two threads compare.

#include <mmwavelink/mmwl_message.h>

#include <cstdint>

// One command message to one chip and the reply it got.
struct MmwlCommandMessage {
    std::uint8_t bytes[mmwl::kMaxMessageBytes];
    std::uint16_t length;
    mmwl::MessageHeader header;
    std::int16_t replyStatus;
    std::uint16_t replyLength;
    std::uint8_t reply[mmwl::kMaxPayloadBytes];
};

// Registered with the port; runs on the polling thread while the chip's host interrupt is raised.
void rlDriverHostIrqHandler(std::uint8_t deviceIndex, void* arg);

// Sends the command, waits for its reply when replies are awaited and retries
// lost or corrupted replies; 0, a library code or the chip's status.
std::int32_t rlDriverCmdWriter(std::uint8_t deviceIndex, MmwlCommandMessage* message);

// Waits for and reads the reply to the command in flight; 0, -8 on time-out,
// the reply's error, or -10 when the read of a pending message could not start.
std::int32_t rlDriverMsgReadCmdCtx(std::uint8_t deviceIndex, MmwlCommandMessage* message);

enum class SpiDirection { Read, Write };

void rlLogSpiReadWrite(std::uint8_t deviceIndex, const std::uint8_t* data, std::uint16_t length,
                       SpiDirection direction);

// Driver settings and bookkeeping of one chip, for tests.
struct MmwlDriverSnapshot {
    std::uint8_t responseAwaited;
    std::uint8_t irqCount;
    std::uint8_t handledCount;
    std::uint16_t sequenceNumber;
};

MmwlDriverSnapshot mmwlDriverSnapshot(std::uint8_t deviceIndex);
void mmwlSetRetryCount(std::uint32_t retries);
