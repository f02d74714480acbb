/*
 * Starts the frames of a device map and confirms the start by the chips' own events, with a
 * printing wrapper that reduces any failure to -1.
 */
#include "steps/sensor_start_step.h"

#include "chip_client/chip_status.h"
#include "chip_client/mmwl_function_table.h"

#include <mmwavelink/mmwl_errors.h>
#include <mmwavelink/mmwl_records.h>

#include <cstdio>

namespace {

constexpr int kFrameStartReads = 2001;

}  // namespace

std::int32_t MMWL_frameStart(DeviceMap map)
{
    // Cleared first, so that only this start's events count.
    clearStatusBits(StatusByte::FrameStarted, map);
    FrameStartStop start{};
    start.startStop = 1;
    const std::int32_t result = fanOutRecord(MmwlCall::FrameStartStop, map, &start);
    // Waits even when the send failed, so a timeout replaces the send's code; that code is
    // returned only if the events arrive.
    if (!waitForStatusBits(StatusByte::FrameStarted, map, kFrameStartReads)) {
        return kMmwlErrRespTimeout;
    }
    return result;
}

std::int32_t MMWL_sensorStart(DeviceMap map)
{
    const std::int32_t result = MMWL_frameStart(map);
    if (result != 0) {
        std::printf("Device map %u : Sensor Start failed with error code %d \n\n", map, result);
        return -1;
    }
    return 0;
}
