#pragma once

// The chips' calibration results in text files of the working directory, one
// pair per chip: CalibrationData_<n>.txt and PhShiftCalibrationData_<n>.txt,
// n = 0 to 3 for the one-chip maps 1, 2, 4, 8. Each function takes a one-chip
// map and returns 0 or -1 after saying what failed.

#include <mmwavelink/mmwl_client.h>

#include <cstdint>

std::int32_t MMWL_saveCalibDataToFile(DeviceMap deviceMap);
std::int32_t MMWL_savePhShiftCalibDataToFile(DeviceMap deviceMap);
// A file that ends before its three chunks or records fails the load.
std::int32_t MMWL_loadCalibDataFromFile(DeviceMap deviceMap);
std::int32_t MMWL_loadPhShiftCalibDataFromFile(DeviceMap deviceMap);
