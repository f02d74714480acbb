#pragma once

// Steps that take the chips from reset to a powered RF subsystem with its
// static settings, and power them off again. Steps that print return 0 or -1;
// the silent single-purpose steps return the OR of the chips' results.

#include <mmwavelink/mmwl_client.h>

#include <cstdint>

// Holds every chip of the map in reset and releases it; the OR of the
// results, with -11 for a chip that has no context.
std::int32_t MMWL_fullResetDevices(DeviceMap map);

std::int32_t MMWL_devicePowerUp(DeviceMap map);
std::int32_t MMWL_deviceInit(DeviceMap map);
std::int32_t MMWL_basicStaticConfig(DeviceMap map);
std::int32_t MMWL_powerOff(DeviceMap map);

std::int32_t MMWL_dataFmtConfig(DeviceMap map);
std::int32_t MMWL_ldoBypassConfig(DeviceMap map);
std::int32_t MMWL_adcOutConfig(DeviceMap map);
std::int32_t MMWL_rfDeviceConfig(DeviceMap map);
std::int32_t MMWL_channelConfig(DeviceMap map, std::uint16_t cascading);
std::int32_t MMWL_rfMiscConfig(DeviceMap map);
std::int32_t MMWL_deviceMiscConfig(DeviceMap map);
std::int32_t MMWL_lowPowerConfig(DeviceMap map);
std::int32_t MMWL_apllSynthBwConfig(DeviceMap map);
// Then waits up to about 2 s for every chip's GP-ADC report; -8 when one is missing.
std::int32_t MMWL_gpAdcConfig(DeviceMap map);
