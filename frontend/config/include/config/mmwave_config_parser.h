#pragma once

// Readers of the mmWave configuration file, one per section. Each rewinds the
// open file and writes only the fields whose keys it meets, up to its
// section's terminating key; the caller clears or presets the record.

#include <mmwavelink/mmwl_records.h>
#include "config/global_settings.h"

#include <cstdint>

void readGlobalSettings(GlobalSettings& settings);
void readCrcSettings(std::uint8_t& crcType, std::uint32_t& ackTimeout);
// The cascading field is set to cascading whatever the file says.
void readChannelConfig(ChannelConfig& config, std::uint16_t cascading);
void readAdcOutConfig(AdcOutConfig& config);
void readDataFormatConfig(DataFormatConfig& config);
void readLowPowerConfig(LowPowerConfig& config);
void readDataPathConfig(DataPathConfig& config);
void readDataPathClockConfig(DataPathClockConfig& config);
void readHsiClockConfig(HsiClockConfig& config);
void readCsi2LaneConfig(Csi2LaneConfig& config);
// Reads count blocks, each ended by its rxGain (profiles) or txEnable (chirps).
void readProfileConfig(ProfileConfig* profiles, int count);
void readChirpConfig(ChirpConfig* chirps, int count);
void readFrameConfig(FrameConfig& config);
// The first sub-frame block of the file fills the highest sub-frame.
void readAdvFrameConfig(AdvFrameConfig& config);
void readContModeConfig(ContModeConfig& config);
void readDynChirpConfig(DynChirpConfig& config);
void readProgFilterConfig(ProgFilterConfig& config);
void readAdvChirpConfig(AdvChirpConfig& config);

enum class AdvChirpLutSectionId {
    ProfileConfig,
    StartFreqConfig,
    FreqSlopeConfig,
    IdleTimeConfig,
    ADCTimeConfig,
    TxEnConfig,
    BpmEnConfig,
    Tx0PhShiftConfig,
    Tx1PhShiftConfig,
    Tx2PhShiftConfig,
};

void readAdvChirpLutSection(AdvChirpLutSectionId section, AdvChirpLutSection& lut);
