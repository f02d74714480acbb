#include "sensor_stop_step.h"

#include "chip_status.h"
#include "mmwl_function_table.h"

#include <mmwavelink/mmwl_errors.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

constexpr int kFrameEndReads = 2001;

// The frame-end event clears a chip's frame-started bit: a stopped chip is one
// whose bit is clear, so that is what the stop waits for.
bool waitForFramesEnded(DeviceMap map)
{
    for (int read = 1;; ++read) {
        if ((readStatus(StatusByte::FrameStarted) & map) == 0) {
            return true;
        }
        if (read >= kFrameEndReads) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace

std::int32_t MMWL_sensorStop(DeviceMap map)
{
    FrameStartStop stop{};
    std::int32_t result = fanOutRecord(MmwlCall::FrameStartStop, map, &stop);
    if (result == kMmwlStatusFrameAlreadyStopped) {
        std::printf("Device map %u : Frame is already stopped when sensorStop CMD was issued\n\n", map);
        return kMmwlStatusFrameAlreadyStopped;
    }
    if (result == kMmwlOk && !waitForFramesEnded(map)) {
        result = kMmwlErrRespTimeout;
    }
    if (result != kMmwlOk) {
        std::printf("Device map %u : Sensor Stop failed with error code %d \n\n", map, result);
        return -1;
    }
    std::printf("Device map %u : Sensor Stop successful\n\n", map);
    return 0;
}
