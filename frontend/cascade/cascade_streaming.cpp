#include "cascade_state.h"

#include <dynamic_update_steps.h>
#include <sensor_start_step.h>
#include <sensor_stop_step.h>
#include <waveform_state.h>

#include <mmwavelink/mmwl_errors.h>

#include <atomic>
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
// Changed under gStreamingLock; read by whichever thread asks whether the chips stream.
std::atomic<bool> gStreamingActive{false};
// Under gStreamingLock: the run sequence has started streaming and still waits.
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

std::int32_t startStreamingLocked()
{
    if (gStreamingActive) {
        return 0;
    }
    std::puts("\nStarting streaming");
    DeviceMap maps[kMaxChips];
    const int count = streamingOrder(maps);
    for (int k = 0; k < count; ++k) {
        if (MMWL_sensorStart(maps[k]) != 0) {
            // Chips left running without the others would stream a broken cascade.
            for (int started = 0; started < k; ++started) {
                MMWL_sensorStop(maps[started]);
            }
            return -1;
        }
    }
    // Each update reports its own outcome; the frames run either way.
    for (int k = 0; k < count; ++k) {
        MMWL_dynamicConfigUpdate(maps[k]);
    }
    std::puts("\nStarting streaming - DONE");
    gStreamingActive = true;
    return 0;
}

std::int32_t stopStreamingLocked()
{
    if (!gStreamingActive) {
        return 0;
    }
    std::puts("\nStopping streaming");
    DeviceMap maps[kMaxChips];
    const int count = streamingOrder(maps);
    std::int32_t firstError = 0;
    for (int k = 0; k < count; ++k) {
        const std::int32_t result = MMWL_sensorStop(maps[k]);
        // A chip that had already stopped is stopped; the others still need their stop.
        if (result != 0 && result != kMmwlStatusFrameAlreadyStopped && firstError == 0) {
            firstError = result;
        }
    }
    if (firstError != 0) {
        return firstError;
    }
    gStreamingActive = false;
    return 0;
}

}  // namespace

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

std::int32_t cascadeOperatorStopStreaming()
{
    std::lock_guard<std::mutex> lock(gStreamingLock);
    return gOperatorControl ? stopStreamingLocked() : 0;
}

bool cascadeStreamingActive()
{
    return gStreamingActive;
}

std::int32_t cascadeWaitForStop()
{
    if (gFrameCount != 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uint64_t{gFrameCount} * gFramePeriodMs));
    } else {
        std::printf("\nctrl+z to stop capturing");
        std::printf("\nctrl+c to shutdown");
        std::printf("\nctrl+\\ to force kill");
        std::printf("\n");
        std::fflush(stdout);
        {
            std::unique_lock<std::mutex> lock(gStopLock);
            gStopCondition.wait(lock, [] { return !gKeepWaiting; });
        }
        std::this_thread::sleep_for(kStopRequestGrace);
    }
    // The request is spent: a later run waits afresh.
    std::lock_guard<std::mutex> lock(gStopLock);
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
