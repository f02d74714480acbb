#pragma once

// The advanced chirp configuration: ten chirp parameters that change from
// chirp to chirp by a look-up table loaded into each chip, saved per chip to
// AdvChirpLUTData_<n>.txt in the working directory.

#include <mmwavelink/mmwl_client.h>
#include <mmwavelink/mmwl_records.h>

#include <cstdint>

// Prints the record and sends it to every chip of the map; the OR code.
std::int32_t MMWL_setAdvChirpParam(DeviceMap map, AdvChirpConfig& record);
// Writes all 5120 LUT bytes, one decimal number a line; 0 or -1.
std::int32_t MMWL_saveAdvChirpLUTDataToFile(DeviceMap deviceMap);
// Starts the LUT afresh; 0 or the first failing code.
std::int32_t MMWL_advChirpConfig(DeviceMap map);

// The four LUT entries of a chirp parameter from the file's values, packed
// as the chip reads them (16-bit entries little-endian).
struct AdvChirpLutEntries {
    std::uint8_t bytes[8];
};
AdvChirpLutEntries advChirpLutEntries(int paramIndex, const AdvChirpLutSection& section);
