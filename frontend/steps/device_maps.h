#pragma once

#include <mmwavelink/mmwl_client.h>

// Whether chip n is in the map.
inline bool hasChip(DeviceMap map, int n)
{
    return ((map >> n) & 1u) != 0;
}

// The map of chip n alone.
inline DeviceMap chipMap(int n)
{
    return static_cast<DeviceMap>(1u << n);
}
