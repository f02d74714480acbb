#pragma once

#include <mmwavelink/mmwl_client.h>

#include <cstdint>

// 0 to 3 give 1, 2, 4, 8; any other index prints its error and gives 0.
DeviceMap MMWL_deviceMapFromIndex(std::uint8_t deviceIndex);

// 1, 2, 4, 8 give 0 to 3; any other map prints its error and gives 4.
std::uint8_t MMWL_deviceIndexFromMap(DeviceMap map);
