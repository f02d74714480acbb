#include "cascade_state.h"

#include <chip_status.h>
#include <mmwl_function_table.h>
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

constexpr int kFrameStartReads = 2001;
// Frames run on this long after a stop request before they are stopped.
constexpr auto kStopRequestGrace = std::chrono::milliseconds(1000);

// Read by whichever thread asks whether the chips stream.
std::atomic<bool> gStreamingActive{false};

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

std::int32_t startFrames(DeviceMap map)
{
    clearStatusBits(StatusByte::FrameStarted, map);
    std::int32_t result = 0;
    for (int n = 0; n < kMaxChips; ++n) {
        if ((map >> n) & 1u) {
            FrameStartStop start{};
            start.startStop = 1;
            result |= gMmwlFunctionTable.record[static_cast<int>(MmwlCall::FrameStartStop)](
                static_cast<DeviceMap>(1u << n), &start);
        }
    }
    if (!waitForStatusBits(StatusByte::FrameStarted, map, kFrameStartReads)) {
        result = kMmwlErrRespTimeout;
    }
    if (result != 0) {
        std::printf("Device map %u : Sensor Start failed with error code %d \n\n", map, result);
    }
    return result;
}

}  // namespace

std::int32_t cascadeStartStreaming()
{
    if (gStreamingActive) {
        return 0;
    }
    std::puts("\nStarting streaming");
    DeviceMap maps[kMaxChips];
    const int count = streamingOrder(maps);
    for (int k = 0; k < count; ++k) {
        if (startFrames(maps[k]) != 0) {
            // Chips left running without the others would stream a broken cascade.
            for (int started = 0; started < k; ++started) {
                MMWL_sensorStop(maps[started]);
            }
            return -1;
        }
    }
    std::puts("\nStarting streaming - DONE");
    gStreamingActive = true;
    return 0;
}

std::int32_t cascadeStopStreaming()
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
