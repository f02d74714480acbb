#pragma once

// State the cascade layer's files share.

#include "cascade/cascade_control.h"

constexpr int kSlaveCount = 3;

extern CascadeDeviceMaps gCascadeMaps;
// Slave k (1 to 3) is chip k, map 1 << k.
extern std::uint8_t gSlaveEnabled[kSlaveCount];

// Chips just configured stream nothing and have failed no start or stop.
void resetStreamingState();

inline DeviceMap slaveMap(int slave)
{
    return static_cast<DeviceMap>(1u << slave);
}
