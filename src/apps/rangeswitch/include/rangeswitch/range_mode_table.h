#pragma once

#include <array>
#include <cstdint>

// One supervisor group and one mmWave configuration file per range mode, indexed by the mode.
// Only these fixed names reach the shell; the mode number of a request never does.
struct RangeModeEntry {
    const char* group;
    const char* config_file;
};

constexpr std::array<RangeModeEntry, 4> range_mode_table{{
    {"radar_streaming_processing_short", "radar_short_range_mmwconfig.txt"},
    {"radar_streaming_processing_medium", "radar_medium_range_mmwconfig.txt"},
    {"radar_streaming_processing_long", "radar_long_range_mmwconfig.txt"},
    {"radar_streaming_processing_ultra_long", "radar_ultra_long_range_mmwconfig.txt"},
}};

constexpr bool isKnownRangeMode(std::uint16_t mode)
{
    return mode < range_mode_table.size();
}
