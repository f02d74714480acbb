#pragma once

// The FMCW waveform: profile, the built-in chirp table, frame and advanced
// frame. Each returns the OR of the chips' results unless said otherwise.

#include <mmwavelink/mmwl_client.h>

#include <cstdint>

std::int32_t MMWL_profileConfig(DeviceMap map);
// The built-in table of which transmitter fires in which of the twelve chirps,
// to every chip of the map in turn; 0, or the first failing chip's code.
std::int32_t MMWL_chirpTableConfig(DeviceMap map);
std::int32_t MMWL_frameConfig(DeviceMap map);
// Then reads the frame back; a mismatch is reported and does not fail the step.
std::int32_t MMWL_advFrameConfig(DeviceMap map);

std::int32_t MMWL_chirpConfigFromFile(DeviceMap map);
std::int32_t MMWL_progFiltConfig(DeviceMap map);
std::int32_t MMWL_progFiltCoeffRamConfig(DeviceMap map);

// Start frequency in GHz and ramp slope in MHz/us of a profile's constants.
double profileStartFrequencyGhz(std::uint32_t startFreqConst);
double profileRampSlopeMhzPerUs(std::int16_t freqSlopeConst);
