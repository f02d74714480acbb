#pragma once

// A configuration sub-step whose outcome is printed with the map it ran on.

#include "chip_client/mmwl_function_table.h"

#include <cstdint>
#include <cstdio>

// Runs one sub-step and prints its outcome with the given map; false after a failure.
template <typename Step>
bool reported(DeviceMap shown, Step step, const char* success, const char* failure)
{
    const std::int32_t result = step();
    if (result != 0) {
        std::printf(failure, shown, result);
        return false;
    }
    std::printf(success, shown);
    return true;
}

// Sends one record to the map and prints the outcome; false after a failure.
template <typename Record>
bool sendReported(MmwlCall call, DeviceMap map, Record record, const char* success, const char* failure)
{
    return reported(
        map, [&] { return fanOutRecord(call, map, &record); }, success, failure);
}
