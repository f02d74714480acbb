#include "cascade_state.h"

#include "steps/dynamic_update_steps.h"
#include "steps/sensor_start_step.h"
#include "steps/sensor_stop_step.h"
#include "steps/waveform_state.h"

#include <mmwavelink/mmwl_errors.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

// Frames run on this long after a stop request before they are stopped.
constexpr auto kStopRequestGrace = std::chrono::milliseconds(1000);

// Every start and stop of the frames holds it: the run sequence's and the operator's.
std::mutex gStreamingLock;
// The rest of this block only under gStreamingLock.
// Chips whose frames were seen to start and have not been stopped since.
DeviceMap gStreamingChips = 0;
// Chips whose start or stop failed: their frames may run or not, so the next
// start and the next stop both try them again.
DeviceMap gUncertainChips = 0;
bool gStreamingFailed = false;
// The run sequence lets the operator start and stop the frames.
bool gOperatorControl = false;

std::mutex gStopLock;
std::condition_variable gStopCondition;
bool gKeepWaiting = true;

// Slaves 3, 2, 1 that are enabled, then the master: frames start on the
// slaves first so they are waiting for the master's trigger.
int streamingOrder(DeviceMap (&maps)[kMaxChips])
{
    int count = 0;
    for (int slave = kSlaveCount; slave >= 1; --slave) {
        if (gSlaveEnabled[slave - 1]) {
            maps[count++] = slaveMap(slave);
        }
    }
    maps[count++] = gCascadeMaps.master;
    return count;
}

DeviceMap without(DeviceMap chips, DeviceMap map)
{
    return static_cast<DeviceMap>(chips & ~map);
}

void setStreaming(DeviceMap map)
{
    gStreamingChips = static_cast<DeviceMap>(gStreamingChips | map);
    gUncertainChips = without(gUncertainChips, map);
}

void setStopped(DeviceMap map)
{
    gStreamingChips = without(gStreamingChips, map);
    gUncertainChips = without(gUncertainChips, map);
}

void setUncertain(DeviceMap map)
{
    gStreamingChips = without(gStreamingChips, map);
    gUncertainChips = static_cast<DeviceMap>(gUncertainChips | map);
}

// Stops every chip that may stream, slaves first; the first failure's code, or 0.
std::int32_t stopChipsLocked()
{
    const DeviceMap mayStream = gStreamingChips | gUncertainChips;
    DeviceMap maps[kMaxChips];
    const int count = streamingOrder(maps);
    std::int32_t firstError = 0;
    for (int k = 0; k < count; ++k) {
        if ((maps[k] & mayStream) == 0) {
            continue;
        }
        const std::int32_t result = MMWL_sensorStop(maps[k]);
        // A chip that had already stopped is stopped; the others still need their stop.
        if (result == 0 || result == kMmwlStatusFrameAlreadyStopped) {
            setStopped(maps[k]);
            continue;
        }
        setUncertain(maps[k]);
        if (firstError == 0) {
            firstError = result;
        }
    }
    if (firstError != 0) {
        gStreamingFailed = true;
    }
    return firstError;
}

std::int32_t startStreamingLocked()
{
    if (gStreamingChips == gCascadeMaps.all) {
        return 0;
    }
    std::puts("\nStarting streaming");
    DeviceMap maps[kMaxChips];
    const int count = streamingOrder(maps);
    DeviceMap started = 0;
    for (int k = 0; k < count; ++k) {
        if ((maps[k] & gStreamingChips) != 0) {
            continue;
        }
        if (MMWL_sensorStart(maps[k]) != 0) {
            // Chips left running without the others would stream a broken cascade.
            setUncertain(maps[k]);
            stopChipsLocked();
            gStreamingFailed = true;
            return -1;
        }
        setStreaming(maps[k]);
        started = static_cast<DeviceMap>(started | maps[k]);
    }
    // Each update reports its own outcome; the frames run either way.
    for (int k = 0; k < count; ++k) {
        if ((maps[k] & started) != 0) {
            MMWL_dynamicConfigUpdate(maps[k]);
        }
    }
    std::puts("\nStarting streaming - DONE");
    return 0;
}

std::int32_t stopStreamingLocked()
{
    if ((gStreamingChips | gUncertainChips) == 0) {
        return 0;
    }
    std::puts("\nStopping streaming");
    return stopChipsLocked();
}

}  // namespace

void resetStreamingState()
{
    std::lock_guard<std::mutex> lock(gStreamingLock);
    gStreamingChips = 0;
    gUncertainChips = 0;
    gStreamingFailed = false;
}

std::int32_t cascadeStartStreaming()
{
    std::lock_guard<std::mutex> lock(gStreamingLock);
    return startStreamingLocked();
}

std::int32_t cascadeStopStreaming()
{
    std::lock_guard<std::mutex> lock(gStreamingLock);
    return stopStreamingLocked();
}

bool cascadeStreamingFailed()
{
    std::lock_guard<std::mutex> lock(gStreamingLock);
    return gStreamingFailed;
}

void cascadeSetOperatorControl(bool allowed)
{
    std::lock_guard<std::mutex> lock(gStreamingLock);
    gOperatorControl = allowed;
}

std::int32_t cascadeOperatorStartStreaming()
{
    std::lock_guard<std::mutex> lock(gStreamingLock);
    return gOperatorControl ? startStreamingLocked() : 0;
}

std::int32_t cascadeOperatorStopStreaming(const std::function<void()>& whileStopped)
{
    std::lock_guard<std::mutex> lock(gStreamingLock);
    const std::int32_t result = gOperatorControl ? stopStreamingLocked() : 0;
    if (whileStopped) {
        whileStopped();
    }
    return result;
}

void cascadePrintOperatorHints()
{
    // One write: the lines stay together when another thread prints at the same time.
    std::fputs("\nctrl+z to stop capturing\nctrl+c to shutdown\nctrl+\\ to force kill\n", stdout);
}

bool cascadeStreamingActive()
{
    std::lock_guard<std::mutex> lock(gStreamingLock);
    return gStreamingChips != 0 && gStreamingChips == gCascadeMaps.all;
}

std::int32_t cascadeWaitForStop()
{
    std::unique_lock<std::mutex> lock(gStopLock);
    const auto stopRequested = [] { return !gKeepWaiting; };
    if (gFrameCount != 0) {
        const std::chrono::milliseconds frames(std::uint64_t{gFrameCount} * gFramePeriodMs);
        gStopCondition.wait_for(lock, frames, stopRequested);
    } else {
        cascadePrintOperatorHints();
        gStopCondition.wait(lock, stopRequested);
        lock.unlock();
        std::this_thread::sleep_for(kStopRequestGrace);
        lock.lock();
    }
    // The request is spent: a later run waits afresh.
    gKeepWaiting = true;
    return 0;
}

std::int32_t cascadeRequestStop()
{
    std::lock_guard<std::mutex> lock(gStopLock);
    gKeepWaiting = false;
    gStopCondition.notify_all();
    return 0;
}
