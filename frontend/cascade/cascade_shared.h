#pragma once

// What the cascade's files share beyond the front end's state.

#include "cascade/cascade_control.h"

// Chips just configured stream nothing and have failed no start or stop.
void resetStreamingState();

// Slave k (1 to 3) is chip k.
inline DeviceMap slaveMap(int slave)
{
    return static_cast<DeviceMap>(1u << slave);
}
