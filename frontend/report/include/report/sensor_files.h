#pragma once

#include <string>

constexpr const char* kSerialNumberFile = "/etc/serialnumber";
constexpr const char* kRadarMountFile = "/etc/radar_mount";

// First word of the file, or "serial number file not found".
std::string readSerialNumber(const std::string& path = kSerialNumberFile);

struct RadarMount {
    int orientation;
    int mountAngle;
};

// Orientation and mount angle; 1 and 0 when the file cannot be opened.
RadarMount readRadarMount(const std::string& path = kRadarMountFile);
