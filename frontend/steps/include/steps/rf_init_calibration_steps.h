#pragma once

// RF initialisation of the chips, with their calibration results restored
// from or stored to the calibration files as CalibEnable and
// CalibStoreRestore ask.

#include <mmwavelink/mmwl_client.h>

#include <cstdint>

// 0, -1 after a failure message, or the RF initialisation's code (-8 when a
// chip's RF-init event does not come).
std::int32_t MMWL_rfInitCalib(DeviceMap map);

// The static configuration, then the RF initialisation, with their messages; 0 or -1.
std::int32_t MMWL_basicAndRfInit(DeviceMap map);
