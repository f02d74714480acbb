/*
 * Receives a chip's host interrupt and passes the work on without reading the message itself.
 * rlDriverHostIrqHandler counts the interrupt, then either signals the command that awaits a reply
 * or spawns asyncReadEntry to read in another context.
 */
#include "driver_state.h"

#include <mmwavelink/mmwl_driver.h>

namespace {

// Holds driverStateLock to the end of the enclosing block.
class DriverStateGuard {
public:
    DriverStateGuard() { pthread_mutex_lock(&gDriver.driverStateLock); }
    ~DriverStateGuard() { pthread_mutex_unlock(&gDriver.driverStateLock); }
    DriverStateGuard(const DriverStateGuard&) = delete;
    DriverStateGuard& operator=(const DriverStateGuard&) = delete;
};

}  // namespace

void rlDriverHostIrqHandler(std::uint8_t deviceIndex, void* arg)
{
    driverTrace(kTraceSpi, "[SPI ] %s:%d::Device [%d] Host IRQ High\r", __func__, __LINE__, deviceIndex);
    driverTrace(kTraceDebug, "[DBG ] %s:%d::rlDriverHostIrqHandler start\n", __func__, __LINE__);
    if (arg == nullptr) {
        driverTrace(kTraceDebug, "[DBG ] %s:%d::rlDriverHostIrqHandler Input arg is NULL\n", __func__, __LINE__);
    }
    if (deviceIndex >= kMaxChips) {
        return;
    }
    ChipDriverState& chip = gDriver.chips[deviceIndex];
    if (gDriver.client.maskHostIrq != nullptr && chip.commHandle != nullptr) {
        gDriver.client.maskHostIrq(chip.commHandle);
        driverTrace(kTraceDebug, "[DBG ] %s:%d::rlDriverHostIrqHandler Mask the Interrupt\n", __func__, __LINE__);
    }
    {
        DriverStateGuard guard;
        chip.spawnArg.store(deviceIndex);
        // Counted before the signal below: the woken reader compares the counters and would go
        // back to waiting if this interrupt were not yet included.
        chip.irqCount.fetch_add(1);
    }
    bool awaited;
    {
        DriverStateGuard guard;
        awaited = chip.responseAwaited.load() == 1 || chip.responseAwaited2.load() == 1;
    }
    if (awaited) {
        gDriver.client.syncObjSignal(&chip.cmdSyncObj);
        driverTrace(kTraceDebug, "[DBG ] %s:%d::rlDriverHostIrqHandler Release command response \n", __func__,
                    __LINE__);
    } else {
        // The argument points into gDriver, so it is still valid when the spawned function runs
        // after this handler has returned.
        gDriver.client.spawn(asyncReadEntry, &chip.spawnArg);
        driverTrace(kTraceDebug, "[DBG ] %s:%d::rlDriverHostIrqHandler No response is expected \n", __func__, __LINE__);
    }
    driverTrace(kTraceDebug, "[DBG ] %s:%d::rlDriverHostIrqHandler end\n", __func__, __LINE__);
}

void asyncReadEntry(void* arg)
{
    const std::uint8_t deviceIndex = static_cast<std::atomic<std::uint8_t>*>(arg)->load();
    if (deviceIndex < kMaxChips) {
        // Null because this context has no command message for a reply to fill.
        readChipMessage(deviceIndex, nullptr);
    }
}
