/*
 * Runs a given command and takes the estimated clock error from chrony's comma-separated output.
 * Lines that match the PPS0 marker are split in place, and the tenth field is turned from seconds
 * into nanoseconds. The result is 0 for a parsed field, 1 when no line matched and -1 for a
 * failure; with several matches the last one decides.
 */
#include "gnss/gnss_time_sync.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace {

constexpr std::size_t kLineBufferSize = 1035;
constexpr int kErrorField = 10;

// Nanoseconds of an error given in seconds, as chrony prints it; text
// without a leading number reads as 0, as strtod gives it.
bool errorNanoseconds(const char* field, std::int32_t& nanoseconds)
{
    const float seconds = static_cast<float>(std::strtod(field, nullptr));
    if (std::isnan(seconds)) {
        return false;
    }
    const float scaled = seconds * 1e9f;
    constexpr float kMax = 2147483648.0f;
    // Out-of-range values are clamped, since converting them to a 32-bit integer would be
    // undefined: 3 seconds scales to 3000000000 and becomes 2147483647.
    if (scaled >= kMax) {
        nanoseconds = std::numeric_limits<std::int32_t>::max();
    } else if (scaled <= -kMax) {
        nanoseconds = std::numeric_limits<std::int32_t>::min();
    } else {
        nanoseconds = static_cast<std::int32_t>(scaled);
    }
    return true;
}

}  // namespace

// Fields count from 1 and the text is cut in place: field 2 of a,b,c returns b. Too few commas
// give null, while an empty field gives an empty string.
char* csvField(char* text, int field)
{
    char* start = text;
    for (int i = 1; i < field; ++i) {
        start = std::strchr(start, ',');
        if (start == nullptr) {
            return nullptr;
        }
        ++start;
    }
    start[std::strcspn(start, ",\n")] = '\0';
    return start;
}

int GnssTimeSyncCheck(std::int32_t& estimatedErrorNs, const std::string& command)
{
    estimatedErrorNs = 0;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        std::puts("GNSS Time Sync: ERROR - Failed to run chronyc command");
        return -1;
    }
    int result = 1;
    char line[kLineBufferSize];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        if (std::strstr(line, "*,PPS0") == nullptr) {
            continue;
        }
        const char* field = csvField(line, kErrorField);
        std::int32_t nanoseconds = 0;
        if (field == nullptr || *field == '\0' || !errorNanoseconds(field, nanoseconds)) {
            std::puts("GNSS Time Sync: ERROR - received NULL while parsing chrony output");
            result = -1;
            continue;
        }
        estimatedErrorNs = nanoseconds;
        result = 0;
    }
    pclose(pipe);
    return result;
}
