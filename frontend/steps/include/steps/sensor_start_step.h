#pragma once

#include <mmwavelink/mmwl_client.h>

#include <cstdint>

// Starts the frames of the map and waits up to about 2 s for every chip's
// frame-start event. 0; -1 after a failed start command or a missing frame
// start (reported as -8), each with its message.
std::int32_t MMWL_sensorStart(DeviceMap map);
// The same without messages: the OR of the chips' results once every chip has
// started, -8 when one has not.
std::int32_t MMWL_frameStart(DeviceMap map);
