#pragma once

#include <cstddef>
#include <string>

constexpr const char* kSerialNumberFile = "/etc/serialnumber";
constexpr const char* kRadarMountFile = "/etc/radar_mount";
// Each file holds one short line: no more of it is read, however large the file.
constexpr std::size_t kSensorFileReadLimit = 4096;

// First word of the file, or "serial number file not found" when it does not open or is no regular file.
std::string readSerialNumber(const std::string& path = kSerialNumberFile);

struct RadarMount {
    int orientation;
    int mountAngle;
};

// Orientation and mount angle; 1 and 0 when the file does not open or is no regular file.
RadarMount readRadarMount(const std::string& path = kRadarMountFile);
