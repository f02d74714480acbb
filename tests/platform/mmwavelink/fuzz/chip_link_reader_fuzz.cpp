// Feeds arbitrary bytes from the chip link to the library's message reader, both as
// asynchronous messages and as the replies of commands in flight, with the front end's
// event callback behind it. Nothing may read past a buffer, and after every operation
// no reply may still be awaited and every interrupt must have been read.
// Input: one operation byte (interrupt, get, set), then the link's bytes it consumes.

#include "chip_client/mmwl_callbacks.h"

#include <mmwavelink/mmwl_api.h>
#include <mmwavelink/mmwl_driver.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

const std::uint8_t* gInput = nullptr;
std::size_t gLeft = 0;
bool gSignalled = false;
int gChip = 0;

std::int32_t readLink(void*, std::uint8_t* data, std::uint16_t length)
{
    if (gLeft < length) {
        gLeft = 0;
        return 0;
    }
    for (std::uint16_t i = 0; i < length; ++i) {
        data[i] = gInput[i];
    }
    gInput += length;
    gLeft -= length;
    return length;
}

std::int32_t writeLink(void*, const std::uint8_t*, std::uint16_t length)
{
    return length;
}

void* openLink(std::uint8_t)
{
    return &gChip;
}

std::int32_t ok(void*)
{
    return 0;
}

std::int32_t objectCreate(void** object, const char*)
{
    *object = &gChip;
    return 0;
}

std::int32_t objectOp(void**)
{
    return 0;
}

std::int32_t lockWithTimeOut(void**, std::uint32_t)
{
    return 0;
}

// While link bytes are left, a reply wait sees the chip raise its interrupt; then it times out.
std::int32_t waitForReply(void**, std::uint32_t)
{
    if (gSignalled) {
        gSignalled = false;
        return 0;
    }
    if (gLeft == 0) {
        return 5;
    }
    rlDriverHostIrqHandler(0, &gChip);
    gSignalled = false;
    return 0;
}

std::int32_t signalReply(void**)
{
    gSignalled = true;
    return 0;
}

std::int32_t spawnNow(MmwlSpawnEntry entry, void* arg)
{
    entry(arg);
    return 0;
}

std::int32_t perChip(std::uint8_t)
{
    return 0;
}

std::int32_t registerHandler(std::uint8_t, MmwlIrqHandler, void*)
{
    return 0;
}

// Each input starts on a freshly added chip: sequence numbers and counts from 0.
void powerOn()
{
    static bool quiet = false;
    if (!quiet) {
        std::freopen("/dev/null", "w", stdout);
        quiet = true;
    }
    MmwlClientCallbacks cb{};
    cb.commIfOpen = openLink;
    cb.commIfRead = readLink;
    cb.commIfWrite = writeLink;
    cb.commIfClose = ok;
    cb.lockObjCreate = objectCreate;
    cb.lockObjLock = lockWithTimeOut;
    cb.lockObjUnlock = objectOp;
    cb.lockObjDelete = objectOp;
    cb.syncObjCreate = objectCreate;
    cb.syncObjWait = waitForReply;
    cb.syncObjSignal = signalReply;
    cb.syncObjDelete = objectOp;
    cb.spawn = spawnNow;
    cb.asyncEvent = MMWL_asyncEventCallback;
    cb.deviceEnable = perChip;
    cb.deviceDisable = perChip;
    cb.maskHostIrq = ok;
    cb.unmaskHostIrq = ok;
    cb.registerInterruptHandler = registerHandler;
    cb.crc = MMWL_crcCallback;
    cb.crcType = 0;
    cb.ackTimeout = 10;
    if (rlDevicePowerOn(1, cb) != 0) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    powerOn();
    gInput = data;
    gLeft = size;
    while (gLeft > 0) {
        const std::uint8_t operation = *gInput++;
        --gLeft;
        switch (operation % 3) {
        case 0:
            rlDriverHostIrqHandler(0, &gChip);
            break;
        case 1: {
            ProfileConfig profile{};
            rlGetProfileConfig(1, 0, &profile);
            break;
        }
        default: {
            CalibrationDataRecord calibration{};
            rlCalibrationDataStoreConfig(1, &calibration);
            break;
        }
        }
        const MmwlDriverSnapshot s = mmwlDriverSnapshot(0);
        if (s.responseAwaited != 0 || s.irqCount != s.handledCount) {
            std::abort();
        }
    }
    rlDevicePowerOff();
    return 0;
}
