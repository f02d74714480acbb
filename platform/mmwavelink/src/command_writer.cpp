/*
 * Sends one command message to a chip and, unless the ack timeout is zero, waits for its reply and
 * repeats the command after certain errors. rlDriverCmdWriter stamps the sequence number, raises
 * responseAwaited, writes the message and calls rlDriverMsgReadCmdCtx, which sleeps on the chip's
 * semaphore until the interrupt handler signals it. While responseAwaited is 1 the handler wakes
 * this waiter instead of spawning an asynchronous read, so the flag has to be right at each step.
 */
#include "driver_state.h"

#include <mmwavelink/mmwl_driver.h>
#include <mmwavelink/mmwl_errors.h>

namespace {

void setResponseAwaited(ChipDriverState& chip, std::uint8_t value)
{
    pthread_mutex_lock(&gDriver.driverStateLock);
    chip.responseAwaited.store(value);
    pthread_mutex_unlock(&gDriver.driverStateLock);
}

// Keeps the low four bits of the flags and replaces the rest with the sequence modulo 16, so
// sequence 18 is sent as 2.
void stampSequence(MmwlCommandMessage& message, std::uint16_t sequence)
{
    message.header.flags =
        static_cast<std::uint8_t>((message.header.flags & 0x0F) | ((sequence & 0x0F) << mmwl::kSequenceShift));
}

// Encodes the header with its checksum, appends the CRC and writes the whole message.
std::int32_t writeMessage(std::uint8_t deviceIndex, MmwlCommandMessage& message)
{
    std::uint8_t* bytes = message.bytes;
    mmwl::writeLe16(bytes, mmwl::kHostSync0);
    mmwl::writeLe16(bytes + 2, mmwl::kHostSync1);
    mmwl::encodeHeader(message.header, bytes + mmwl::kSyncBytes);
    // The CRC covers the header and the payload padded to an even length, but not the sync bytes:
    // a 5-byte payload counts as 6. The CRC itself follows directly behind.
    const int covered = mmwl::kHeaderBytes + mmwl::paddedLength(message.header.payloadLength);
    gDriver.client.crc(bytes + mmwl::kSyncBytes, static_cast<std::uint32_t>(covered), message.header.crcType,
                       bytes + mmwl::kSyncBytes + covered);
    message.length = static_cast<std::uint16_t>(mmwl::kSyncBytes + covered + mmwl::crcBytes(message.header.crcType));
    rlLogSpiReadWrite(deviceIndex, bytes, message.length, SpiDirection::Write);
    const std::int32_t written =
        gDriver.client.commIfWrite(gDriver.chips[deviceIndex].commHandle, bytes, message.length);
    // A short write counts as a failure too.
    return written == message.length ? kMmwlOk : kMmwlErrCommIf;
}

}  // namespace

// Timeouts, CRC errors and sequence errors share one retry counter; with a retry count of 3 the
// message is written at most four times. The caller must pass a valid index, as it is not checked
// here.
std::int32_t rlDriverCmdWriter(std::uint8_t deviceIndex, MmwlCommandMessage* message)
{
    ChipDriverState& chip = gDriver.chips[deviceIndex];
    const bool awaitReply = gDriver.ackTimeout.load() != 0;
    stampSequence(*message, chip.cmdSequence);
    std::uint32_t retries = 0;
    for (;;) {
        if (awaitReply) {
            // Must come before the write: a quick reply would otherwise find the flag down and be
            // handed to the asynchronous read.
            setResponseAwaited(chip, 1);
        }
        const std::int32_t written = writeMessage(deviceIndex, *message);
        if (written != kMmwlOk) {
            driverTrace(kTraceError, "[ERR ] %s:%d::rlDriverCmdWriter, Error in cmd msg write\n", __func__, __LINE__);
            setResponseAwaited(chip, 0);
            return written;
        }
        if (!awaitReply) {
            setResponseAwaited(chip, 0);
            ++chip.cmdSequence;
            return kMmwlOk;
        }
        const std::int32_t result = rlDriverMsgReadCmdCtx(deviceIndex, message);
        driverTrace(kTraceDebug, "[DBG ] %s:%d::rlDriverCmdWriter, wait for respond\n", __func__, __LINE__);
        if (result == kMmwlOk) {
            setResponseAwaited(chip, 0);
            ++chip.cmdSequence;
            return kMmwlOk;
        }
        // The repeat keeps its sequence number and is marked by the retry bits. When the retries
        // run out, cmdSequence is not advanced, so the next command uses the same number.
        if (result == kMmwlErrRespTimeout || result == kMmwlErrCrc) {
            if (++retries == gDriver.retryCount + 1) {
                setResponseAwaited(chip, 0);
                return result;
            }
            message->header.flags |= mmwl::kRetryBits;
            continue;
        }
        setResponseAwaited(chip, 0);
        ++chip.cmdSequence;
        // Only a sequence error is tried again here, under the next number; other errors go
        // straight back to the caller.
        if (result != kMmwlErrSequence || ++retries >= gDriver.retryCount + 1) {
            return result;
        }
        stampSequence(*message, chip.cmdSequence);
    }
}

std::int32_t rlDriverMsgReadCmdCtx(std::uint8_t deviceIndex, MmwlCommandMessage* message)
{
    ChipDriverState& chip = gDriver.chips[deviceIndex];
    driverTrace(kTraceDebug, "[DBG ] %s:%d::rlDriverMsgReadCmdCtx start\n", __func__, __LINE__);
    std::int32_t result = kMmwlOk;
    // A successful read does not end the wait by itself. The loop runs until responseAwaited
    // leaves 1, so a message that leaves the flag up is followed by another wait.
    while (chip.responseAwaited.load() == 1) {
        if (!unreadInterrupt(chip)) {
            // After a signal the counters are tested again, so a leftover signal merely leads to
            // another wait. Each wait gets the full timeout.
            if (gDriver.client.syncObjWait(&chip.cmdSyncObj, gDriver.ackTimeout.load()) != 0) {
                chip.responseAwaited.store(0);
                driverTrace(kTraceError, "[ERR ] %s:%d::CmdSem should be signaled by IRQ but respTimeout\n", __func__,
                            __LINE__);
                result = kMmwlErrRespTimeout;
                break;
            }
            continue;
        }
        result = readChipMessage(deviceIndex, message);
        // Nothing to read: the asynchronous read took the message first; wait for the next.
        if (result == kMmwlErrNoMessage) {
            result = kMmwlOk;
            continue;
        }
        if (result != kMmwlOk) {
            break;
        }
    }
    // An interrupt that came while the reply was awaited was only signalled: read it now.
    if (unreadInterrupt(chip) && chip.responseAwaited.load() == 0) {
        // spawnArg already holds the chip's index, since the handler stores it before it counts
        // the interrupt.
        if (gDriver.client.spawn(asyncReadEntry, &chip.spawnArg) != 0) {
            result = kMmwlErrOsIf;
        }
    }
    driverTrace(kTraceDebug, "[DBG ] %s:%d::rlDriverMsgReadCmdCtx end\n", __func__, __LINE__);
    return result;
}
