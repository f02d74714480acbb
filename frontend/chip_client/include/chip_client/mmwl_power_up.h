#pragma once

// Bring-up of the chips: the library's initialisation with the master's
// power-on, and the RF start with the versions and die IDs.

#include <mmwavelink/mmwl_client.h>

#include <cstdint>

// Fills the client callbacks from the port and the configuration file, powers
// the map on and waits up to about 5 s for its MSS power-up event; the power-on
// result, or -8 after the time-out.
std::int32_t MMWL_powerOnDevice(DeviceMap map);

// RF start on every chip of the map, the wait for their BSS power-up events,
// then the versions and die ID of each chip; -8 after the time-out, else the
// RF start error, else the result of the last die-ID read.
std::int32_t MMWL_rfPowerUpAndVersions(DeviceMap map);
