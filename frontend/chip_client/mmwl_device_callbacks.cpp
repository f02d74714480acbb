/*
 * Passes the chip library's enable and disable requests on to the port, printing a line before
 * each, and returns the port's result unchanged.
 */
#include "chip_client/mmwl_callbacks.h"

#include "port/rls_port.h"

#include <cstdio>

std::int32_t MMWL_deviceEnableCallback(std::uint8_t deviceIndex)
{
    std::printf("rlDeviceEnable Callback is called by mmWaveLink for Device Index [%d]\n\n", deviceIndex);
    return rlsEnableDevice(deviceIndex);
}

std::int32_t MMWL_deviceDisableCallback(std::uint8_t deviceIndex)
{
    std::printf("rlDeviceDisable Callback is called by mmWaveLink for Device Index [%d]\n\n", deviceIndex);
    return rlsDisableDevice(deviceIndex);
}
