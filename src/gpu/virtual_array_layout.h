#pragma once
// Position of every virtual channel in units of the element spacing: 12 chirp slots (one per
// transmitter) of 16 receivers, channel 16 * slot + column. Vertical position 0 is the azimuth row.

constexpr int kVirtualArrayRows = 12;
constexpr int kVirtualArrayCols = 16;

extern const int (&virtual_array_layout)[kVirtualArrayRows * kVirtualArrayCols][2];
