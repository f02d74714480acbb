/*
 * Formats a system clock time as UTC text with milliseconds, in a compact form for file names or
 * with ISO separators. strftime writes the part down to the seconds, and the milliseconds are
 * appended behind it.
 */
#include "report/utc_time_stamp.h"

#include <cstdint>
#include <cstdio>
#include <ctime>

std::string utcTimeStamp(std::chrono::system_clock::time_point time, bool isoSeparators)
{
    constexpr std::int64_t kNanosPerSecond = 1000000000;
    constexpr std::int64_t kNanosPerMilli = 1000000;
    const std::int64_t nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(nanos / kNanosPerSecond);
    // The rest below a millisecond is cut off, not rounded, so the value cannot reach 1000.
    const int millis = static_cast<int>((nanos % kNanosPerSecond) / kNanosPerMilli);

    std::tm calendar{};
    gmtime_r(&seconds, &calendar);
    char text[64];
    std::size_t length = std::strftime(text, sizeof text, isoSeparators ? "%FT%T." : "%Y%m%dT%H%M%S.", &calendar);
    // Padded to three digits: 45 ms gives "045Z".
    std::snprintf(text + length, sizeof text - length, "%03dZ", millis);
    return text;
}
