#pragma once

#include <mmwavelink/mmwl_client.h>

#include <cstdint>

// Stops the frames of the map and waits for every chip's frame end: a chip
// stops at the end of the frame it is in, so the wait is bounded by two frame
// periods and a little for the event's way in. 0; 21 when the chips had
// already stopped; -1 after any other failure, a missing frame end included.
std::int32_t MMWL_sensorStop(DeviceMap map);
// The same without messages: a failing stop command's code at once, else 0,
// or -8 when the wait runs out.
std::int32_t MMWL_frameStop(DeviceMap map);
