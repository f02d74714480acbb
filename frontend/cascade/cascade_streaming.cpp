/*
 * Starts and stops the frames chip by chip and holds the run until they end or a stop is
 * requested. The public functions take streamingLock and leave the work to the Locked helpers,
 * which must not lock again because std::mutex is not recursive. Two bitmaps carry the state:
 * chips known to stream, and chips whose last start or stop failed; a chip moves between them and
 * is never in both. The wait uses stopLock instead, so a stop request need not wait for a start or
 * stop in progress.
 */
#include "cascade_shared.h"

#include "steps/dynamic_update_steps.h"
#include "steps/sensor_start_step.h"
#include "steps/sensor_stop_step.h"

#include <mmwavelink/mmwl_errors.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

// Frames run on this long after a stop request before they are stopped.
constexpr auto kStopRequestGrace = std::chrono::milliseconds(1000);

// Slaves 3, 2, 1 that are enabled, then the master: frames start on the
// slaves first so they are waiting for the master's trigger.
int streamingOrder(DeviceMap (&maps)[kMaxChips])
{
    const FrontendState::Cascade& cascade = frontendState().cascade;
    int count = 0;
    // With slaves 1 and 3 enabled, maps receives 8, then 2, then the master's map, and the count
    // is 3. Stops walk the same order.
    for (int slave = kSlaveCount; slave >= 1; --slave) {
        if (cascade.slaveEnabled[slave - 1]) {
            maps[count++] = slaveMap(slave);
        }
    }
    maps[count++] = cascade.maps.master;
    return count;
}

// Clears map's bits in chips: 15 without 4 is 11. Bits that were not set make no difference.
DeviceMap without(DeviceMap chips, DeviceMap map)
{
    return static_cast<DeviceMap>(chips & ~map);
}

void setStreaming(DeviceMap map)
{
    FrontendState::Streaming& streaming = frontendState().streaming;
    streaming.chips = static_cast<DeviceMap>(streaming.chips | map);
    streaming.uncertainChips = without(streaming.uncertainChips, map);
}

void setStopped(DeviceMap map)
{
    FrontendState::Streaming& streaming = frontendState().streaming;
    streaming.chips = without(streaming.chips, map);
    streaming.uncertainChips = without(streaming.uncertainChips, map);
}

// Used after a failed start or stop. Leaving chips makes the next start try the chip again, and
// entering uncertainChips makes the next stop try it too.
void setUncertain(DeviceMap map)
{
    FrontendState::Streaming& streaming = frontendState().streaming;
    streaming.chips = without(streaming.chips, map);
    streaming.uncertainChips = static_cast<DeviceMap>(streaming.uncertainChips | map);
}

// Stops every chip that may stream, slaves first; the first failure's code, or 0.
std::int32_t stopChipsLocked()
{
    FrontendState::Streaming& streaming = frontendState().streaming;
    // Taken before the loop, because setStopped and setUncertain change both bitmaps as it runs.
    const DeviceMap mayStream = streaming.chips | streaming.uncertainChips;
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
        // Later failures still mark their chips uncertain, but only the first code is returned.
        if (firstError == 0) {
            firstError = result;
        }
    }
    if (firstError != 0) {
        streaming.failed = true;
    }
    return firstError;
}

std::int32_t startStreamingLocked()
{
    FrontendState::Streaming& streaming = frontendState().streaming;
    // An uncertain chip is missing from chips, so the maps differ and the start goes ahead for it.
    if (streaming.chips == frontendState().cascade.maps.all) {
        return 0;
    }
    std::puts("\nStarting streaming");
    DeviceMap maps[kMaxChips];
    const int count = streamingOrder(maps);
    DeviceMap started = 0;
    for (int k = 0; k < count; ++k) {
        if ((maps[k] & streaming.chips) != 0) {
            continue;
        }
        if (MMWL_sensorStart(maps[k]) != 0) {
            // Chips left running without the others would stream a broken cascade.
            setUncertain(maps[k]);
            // The failed chip has to be marked uncertain before this call, or the stop would pass
            // it over. Chips that streamed before this start are stopped as well.
            stopChipsLocked();
            streaming.failed = true;
            return -1;
        }
        setStreaming(maps[k]);
        started = static_cast<DeviceMap>(started | maps[k]);
    }
    // Each update reports its own outcome; the frames run either way.
    for (int k = 0; k < count; ++k) {
        // Runs only after the last chip, the master, has started, and leaves out chips that were
        // already streaming.
        if ((maps[k] & started) != 0) {
            MMWL_dynamicConfigUpdate(maps[k]);
        }
    }
    std::puts("\nStarting streaming - DONE");
    return 0;
}

std::int32_t stopStreamingLocked()
{
    const FrontendState::Streaming& streaming = frontendState().streaming;
    if ((streaming.chips | streaming.uncertainChips) == 0) {
        return 0;
    }
    std::puts("\nStopping streaming");
    return stopChipsLocked();
}

}  // namespace

void resetStreamingState()
{
    FrontendState& state = frontendState();
    std::lock_guard<std::mutex> lock(state.streamingLock);
    // Operator control is not touched here; only cascadeSetOperatorControl switches it in this
    // layer.
    state.streaming.chips = 0;
    state.streaming.uncertainChips = 0;
    state.streaming.failed = false;
}

std::int32_t cascadeStartStreaming()
{
    std::lock_guard<std::mutex> lock(frontendState().streamingLock);
    return startStreamingLocked();
}

std::int32_t cascadeStopStreaming()
{
    std::lock_guard<std::mutex> lock(frontendState().streamingLock);
    return stopStreamingLocked();
}

bool cascadeStreamingFailed()
{
    FrontendState& state = frontendState();
    std::lock_guard<std::mutex> lock(state.streamingLock);
    // Stays true after a later start or stop succeeds, until the streaming state is reset.
    return state.streaming.failed;
}

void cascadeSetOperatorControl(bool allowed)
{
    FrontendState& state = frontendState();
    std::lock_guard<std::mutex> lock(state.streamingLock);
    state.streaming.operatorControl = allowed;
}

std::int32_t cascadeOperatorStartStreaming(const std::function<bool()>& wanted)
{
    FrontendState& state = frontendState();
    std::lock_guard<std::mutex> lock(state.streamingLock);
    // Called with streamingLock held, so wanted must not call a function here that takes that
    // lock: it would deadlock.
    if (!wanted()) {
        return 0;
    }
    return state.streaming.operatorControl ? startStreamingLocked() : 0;
}

std::int32_t cascadeOperatorStopStreaming(const std::function<bool()>& wanted,
                                          const std::function<void()>& whileStopped)
{
    FrontendState& state = frontendState();
    std::lock_guard<std::mutex> lock(state.streamingLock);
    if (!wanted()) {
        return 0;
    }
    const std::int32_t result = state.streaming.operatorControl ? stopStreamingLocked() : 0;
    // Runs whatever the stop returned, and also when operator control is off; only a no from
    // wanted skips it. The lock is still held, so starts and stops on other threads block until it
    // returns.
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
    FrontendState& state = frontendState();
    std::lock_guard<std::mutex> lock(state.streamingLock);
    // The test for 0 keeps an empty cascade map from counting as streaming when no chip streams.
    return state.streaming.chips != 0 && state.streaming.chips == state.cascade.maps.all;
}

std::int32_t cascadeWaitForStop()
{
    FrontendState& state = frontendState();
    std::unique_lock<std::mutex> lock(state.stopLock);
    // Checked under stopLock before sleeping and after each wake-up, so a request made before the
    // wait began ends it at once and a spurious wake-up does not.
    const auto stopRequested = [&state] { return !state.keepWaiting; };
    if (state.waveform.frameCount != 0) {
        // Multiplied in 64 bits so that long runs do not overflow: 1200 frames of 50 ms give 60000
        // ms.
        const std::chrono::milliseconds frames(std::uint64_t{state.waveform.frameCount} * state.waveform.framePeriodMs);
        state.stopCondition.wait_for(lock, frames, stopRequested);
    } else {
        cascadePrintOperatorHints();
        state.stopCondition.wait(lock, stopRequested);
        // Released for the grace period so that another request does not block, and taken again
        // because keepWaiting is written below.
        lock.unlock();
        std::this_thread::sleep_for(kStopRequestGrace);
        lock.lock();
    }
    // The request is spent: a later run waits afresh.
    state.keepWaiting = true;
    return 0;
}

std::int32_t cascadeRequestStop()
{
    FrontendState& state = frontendState();
    std::lock_guard<std::mutex> lock(state.stopLock);
    // Changed under the lock the waiter holds while testing it, so the notification cannot fall
    // between its test and its sleep.
    state.keepWaiting = false;
    state.stopCondition.notify_all();
    return 0;
}
