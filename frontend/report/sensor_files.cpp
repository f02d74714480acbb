/*
 * Reads the serial number and the radar mount from two small text files. Both readers take the
 * bounded head of the file from readHead and parse it as whitespace-separated words, falling back
 * to fixed values when there is no file to read.
 */
#include "report/sensor_files.h"

#include "utils/regular_file.h"

#include <cstdio>
#include <optional>
#include <sstream>

namespace {

// The file's first kSensorFileReadLimit bytes; none when it does not open or is no regular file.
std::optional<std::string> readHead(const std::string& path)
{
    std::FILE* file = openRegularStream(path, "r");
    if (file == nullptr) {
        return std::nullopt;
    }
    std::string head(kSensorFileReadLimit, '\0');
    // Shrinks the buffer to the bytes actually read, so no padding zeros reach the parser.
    head.resize(std::fread(&head[0], 1, head.size(), file));
    std::fclose(file);
    return head;
}

}  // namespace

std::string readSerialNumber(const std::string& path)
{
    const std::optional<std::string> head = readHead(path);
    if (!head) {
        std::printf("Can't open serialnumber file.\n");
        return "serial number file not found";
    }
    std::string serial;
    // Skips leading whitespace and stops at the next; an empty file gives an empty serial number.
    std::istringstream(*head) >> serial;
    return serial;
}

RadarMount readRadarMount(const std::string& path)
{
    RadarMount mount{1, 0};
    const std::optional<std::string> head = readHead(path);
    if (!head) {
        std::printf("Can't open radar_mount file.\n");
        return mount;
    }
    // "2 15" gives orientation 2 and angle 15; with "2" alone the angle keeps its default 0.
    std::istringstream(*head) >> mount.orientation >> mount.mountAngle;
    return mount;
}
