/*
 * Converts between a chip's index and its one-bit device map. Input that names no single chip,
 * such as index 4 or map 3, prints an error and gives a value outside the valid ones.
 */
#include "chip_client/mmwl_device_map.h"

#include <cstdio>

DeviceMap MMWL_deviceMapFromIndex(std::uint8_t deviceIndex)
{
    if (deviceIndex >= kMaxChips) {
        std::printf("Can't Create DevMap: Invalid deviceIndex %u\n", deviceIndex);
        return 0;
    }
    return static_cast<DeviceMap>(1u << deviceIndex);
}

std::uint8_t MMWL_deviceIndexFromMap(DeviceMap map)
{
    switch (map) {
    case 1:
        return 0;
    case 2:
        return 1;
    case 4:
        return 2;
    case 8:
        return 3;
    default:
        std::printf("ERROR: Can't Create DevId: Invalid deviceMap %u\n", map);
        return 4;
    }
}
