#pragma once

#include <mmwavelink/mmwl_client.h>

#include <cstdint>

// Stops the frames of the map and waits up to about 2 s for every chip's
// frame-end event. 0; 21 when the chips had already stopped; -1 after any
// other failure, a missing frame end included.
std::int32_t MMWL_sensorStop(DeviceMap map);
