#pragma once

// Changes to the profile and the chirps while the frames run, each read back
// from the chips to see that they took it.

#include <mmwavelink/mmwl_client.h>
#include <mmwavelink/mmwl_records.h>

#include <cstdint>

// Chirps the dynamic chirp read-back compares.
constexpr int kDynChirpReadBackChirps = 15;

// The dynamic profile update when LinkDynProfileTest is 1 and the dynamic
// chirp update when LinkDynChirpTest is 1, each a few frame periods after the
// last; 0, or -1 after a failed command or chirp read-back.
std::int32_t MMWL_dynamicConfigUpdate(DeviceMap map);
// Builds the dynamic chirp records afresh and sends the first two.
std::int32_t MMWL_dynChirpConfig(DeviceMap map);
std::int32_t MMWL_dynChirpEnable(DeviceMap map);
// Reads the first chirps of the base record's segment back and compares them with it.
std::int32_t MMWL_checkDynChirpReadBack(DeviceMap map);
// 0 when every entry holds the fields the record's row selector gives it; -1 at the first that does not.
std::int32_t MMWL_compareDynChirpReadBack(const DynChirpConfig& record,
                                          const ChirpConfig (&entries)[kDynChirpReadBackChirps]);
