#pragma once

// How each chip streams its ADC data (data path, high-speed interface clock
// and rate, CSI-2 lanes), then the FMCW waveform, or the continuous-wave mode
// instead, as LinkContModeTest says.

#include <mmwavelink/mmwl_client.h>

#include <cstdint>

// 0 or -1 after a failure message.
std::int32_t MMWL_dataPathAndFmcwConfig(DeviceMap map);
std::int32_t MMWL_hsiClockSetup(DeviceMap map);

// Single settings; each returns the OR of the chips' results.
std::int32_t MMWL_dataPathConfig(DeviceMap map);
std::int32_t MMWL_hsiDataRateConfig(DeviceMap map);
std::int32_t MMWL_setHsiClock(DeviceMap map);
std::int32_t MMWL_csi2LaneConfig(DeviceMap map);
// As MMWL_csi2LaneConfig, with its outcome printed; 0 or -1.
std::int32_t MMWL_csi2LaneConfigReport(DeviceMap map);
std::int32_t MMWL_contModeConfig(DeviceMap map);
