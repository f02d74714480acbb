#include "report/sensor_files.h"

#include <cstdio>
#include <fstream>

std::string readSerialNumber(const std::string& path)
{
    std::ifstream file(path);
    if (!file) {
        std::printf("Can't open serialnumber file.\n");
        return "serial number file not found";
    }
    std::string serial;
    file >> serial;
    return serial;
}

RadarMount readRadarMount(const std::string& path)
{
    RadarMount mount{1, 0};
    std::ifstream file(path);
    if (!file) {
        std::printf("Can't open radar_mount file.\n");
        return mount;
    }
    file >> mount.orientation >> mount.mountAngle;
    return mount;
}
