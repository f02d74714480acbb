#include "steps/sensor_stop_step.h"

#include "chip_client/chip_status.h"
#include "chip_client/frontend_state.h"
#include "chip_client/mmwl_function_table.h"

#include <mmwavelink/mmwl_errors.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// Reads beyond the two frame periods, for the frame-end event's way through
// the interrupt polling and the message read.
constexpr std::uint32_t kFrameEndSlackReads = 100;

// The frame-end event clears a chip's frame-started bit: a stopped chip is one
// whose bit is clear.
bool waitForStop(DeviceMap map)
{
    const std::uint64_t reads = 2u * std::uint64_t{frontendState().waveform.framePeriodMs} + kFrameEndSlackReads;
    for (std::uint64_t read = 1;; ++read) {
        if ((readStatus(StatusByte::FrameStarted) & map) == 0) {
            return true;
        }
        if (read >= reads) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::int32_t sendStop(DeviceMap map)
{
    FrameStartStop stop{};
    return fanOutRecord(MmwlCall::FrameStartStop, map, &stop);
}

}  // namespace

std::int32_t MMWL_frameStop(DeviceMap map)
{
    const std::int32_t result = sendStop(map);
    if (result != kMmwlOk) {
        return result;
    }
    return waitForStop(map) ? kMmwlOk : kMmwlErrRespTimeout;
}

std::int32_t MMWL_sensorStop(DeviceMap map)
{
    std::int32_t result = sendStop(map);
    if (result == kMmwlStatusFrameAlreadyStopped) {
        std::printf("Device map %u : Frame is already stopped when sensorStop CMD was issued\n\n", map);
        return kMmwlStatusFrameAlreadyStopped;
    }
    if (result == kMmwlOk && !waitForStop(map)) {
        result = kMmwlErrRespTimeout;
    }
    if (result != kMmwlOk) {
        std::printf("Device map %u : Sensor Stop failed with error code %d \n\n", map, result);
        return -1;
    }
    std::printf("Device map %u : Sensor Stop successful\n\n", map);
    return 0;
}
