/*
 * Brings the driver and its chips up and down, and changes its timeout and retry settings.
 * rlDevicePowerOn must come first: it checks the client's callbacks, copies them into gDriver,
 * creates the global lock and then adds the chips of the map, which already needs those callbacks.
 * Chips can be added or removed afterwards, and rlDevicePowerOff undoes it all in the opposite
 * order.
 */
#include "driver_state.h"

#include <mmwavelink/mmwl_api.h>
#include <mmwavelink/mmwl_driver.h>
#include <mmwavelink/mmwl_errors.h>

namespace {

// Opens the chip's link, creates its reply semaphore, registers the interrupt
// handler and enables it; the chip's bookkeeping starts afresh.
std::int32_t addChip(std::uint8_t deviceIndex)
{
    ChipDriverState& chip = gDriver.chips[deviceIndex];
    const MmwlClientCallbacks& client = gDriver.client;
    chip.commHandle = client.commIfOpen(deviceIndex);
    if (chip.commHandle == nullptr) {
        return kMmwlErrCommIf;
    }
    if (client.syncObjCreate(&chip.cmdSyncObj, "CmdSem") != 0) {
        client.commIfClose(chip.commHandle);
        chip.commHandle = nullptr;
        return kMmwlErrOsIf;
    }
    // Equal counters mean that no interrupt is unread. They are reset before the handler is
    // registered, because from then on it may count.
    chip.responseAwaited.store(0);
    chip.irqCount.store(0);
    chip.handledCount.store(0);
    chip.cmdSequence = 0;
    // Set before the two calls that can still fail, so that rlDeviceRemoveDevices will tear down a
    // chip left half started.
    chip.active = true;
    if (client.registerInterruptHandler(deviceIndex, rlDriverHostIrqHandler, nullptr) != 0) {
        return kMmwlErrOsIf;
    }
    return client.deviceEnable(deviceIndex);
}

// Disables the chip and closes its link without a word on the wire.
void removeChip(std::uint8_t deviceIndex)
{
    ChipDriverState& chip = gDriver.chips[deviceIndex];
    const MmwlClientCallbacks& client = gDriver.client;
    // Interrupts are stopped before the semaphore is deleted and the link closed, since the
    // handler uses both.
    client.deviceDisable(deviceIndex);
    client.registerInterruptHandler(deviceIndex, nullptr, nullptr);
    client.syncObjDelete(&chip.cmdSyncObj);
    client.commIfClose(chip.commHandle);
    chip.commHandle = nullptr;
    chip.active = false;
}

// Stops at the first failure and leaves the chips added so far active. Bits beyond kMaxChips are
// ignored, and an empty map succeeds.
std::int32_t addChips(DeviceMap map)
{
    for (std::uint8_t i = 0; i < kMaxChips; ++i) {
        if ((map >> i) & 1u) {
            const std::int32_t result = addChip(i);
            if (result != kMmwlOk) {
                return result;
            }
        }
    }
    return kMmwlOk;
}

}  // namespace

std::int32_t rlDevicePowerOn(DeviceMap map, MmwlClientCallbacks callbacks)
{
    if (gDriver.initialised) {
        return kMmwlErrInvalidInput;
    }
    // print and maskHostIrq are not demanded here: they may be null, and their users test for
    // that.
    if (callbacks.commIfOpen == nullptr || callbacks.commIfRead == nullptr || callbacks.commIfWrite == nullptr ||
        callbacks.commIfClose == nullptr || callbacks.lockObjCreate == nullptr || callbacks.lockObjLock == nullptr ||
        callbacks.lockObjUnlock == nullptr || callbacks.lockObjDelete == nullptr ||
        callbacks.syncObjCreate == nullptr || callbacks.syncObjWait == nullptr || callbacks.syncObjSignal == nullptr ||
        callbacks.syncObjDelete == nullptr || callbacks.spawn == nullptr || callbacks.asyncEvent == nullptr ||
        callbacks.deviceEnable == nullptr || callbacks.deviceDisable == nullptr ||
        callbacks.registerInterruptHandler == nullptr || callbacks.crc == nullptr) {
        return kMmwlErrInvalidInput;
    }
    gDriver.client = callbacks;
    gDriver.ackTimeout.store(callbacks.ackTimeout);
    // Each power-on restores the default, so mmwlSetRetryCount has to be called after it to have
    // an effect.
    gDriver.retryCount = kDefaultRetryCount;
    if (callbacks.lockObjCreate(&gDriver.globalLock, "GlobalLockObj") != 0) {
        return kMmwlErrOsIf;
    }
    // Stays set even if a chip then fails to start; rlDevicePowerOff is needed before power-on can
    // be tried again.
    gDriver.initialised = true;
    return addChips(map);
}

std::int32_t rlDeviceAddDevices(DeviceMap map)
{
    return gDriver.initialised ? addChips(map) : kMmwlErrNotInitialised;
}

std::int32_t rlDeviceRemoveDevices(DeviceMap map)
{
    if (!gDriver.initialised) {
        return kMmwlErrNotInitialised;
    }
    for (std::uint8_t i = 0; i < kMaxChips; ++i) {
        // Chips that are not active are skipped, so removing one twice does no harm.
        if (((map >> i) & 1u) && gDriver.chips[i].active) {
            removeChip(i);
        }
    }
    return kMmwlOk;
}

std::int32_t rlDevicePowerOff(void)
{
    if (!gDriver.initialised) {
        return kMmwlErrNotInitialised;
    }
    // The mask covers chips 0 to 3. This has to run while initialised is still true, or the call
    // would be refused.
    rlDeviceRemoveDevices(0x0F);
    gDriver.client.lockObjDelete(&gDriver.globalLock);
    gDriver.globalLock = nullptr;
    gDriver.initialised = false;
    return kMmwlOk;
}

// Zero makes commands return right after the write. Power-on overwrites a value set earlier.
std::int32_t rlDriverConfigureAckTimeout(std::uint32_t ackTimeoutMs)
{
    gDriver.ackTimeout.store(ackTimeoutMs);
    return kMmwlOk;
}

MmwlDriverSnapshot mmwlDriverSnapshot(std::uint8_t deviceIndex)
{
    // The modulo keeps an index that is too large inside the array, where it names another chip.
    const ChipDriverState& chip = gDriver.chips[deviceIndex % kMaxChips];
    pthread_mutex_lock(&gDriver.driverStateLock);
    const MmwlDriverSnapshot snapshot{chip.responseAwaited.load(), chip.irqCount.load(), chip.handledCount.load(),
                                      chip.cmdSequence};
    pthread_mutex_unlock(&gDriver.driverStateLock);
    return snapshot;
}

void mmwlSetRetryCount(std::uint32_t retries)
{
    gDriver.retryCount = retries;
}
