/*
 * Parses the text forms of targets, movers, velocities and channel gains, and throws
 * std::invalid_argument quoting the offending text when the input is malformed. Targets and movers
 * share a field splitter that passes each key and its number to a callback, which stores the
 * value, rejects unknown keys and notes the required ones. Velocities and gains are split at fixed
 * separators instead, but their numbers go through the same strict parser.
 */
#include "recording_generator/target_option.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "recording_generator/radar_layout.h"

namespace kelvaro::recording {
namespace {

double parseNumber(const std::string& text, const std::string& context)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so a stale ERANGE would
    // reject a good number.
    errno = 0;
    const double value = std::strtod(begin, &end);
    // strtod stops at the first character it cannot use, so "5m" is caught by end not reaching the
    // terminator. Empty text would pass that test and needs its own, and isfinite rejects a
    // literal "inf" or "nan", which strtod accepts.
    if (text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(value))
        throw std::invalid_argument("bad number '" + text + "' in '" + context + "'");
    return value;
}

// Calls onField with the key and number of every comma-separated key=value field of text.
template <typename OnField>
void forEachField(const std::string& text, OnField onField)
{
    std::istringstream fields(text);
    std::string field;
    // Empty text yields no fields and a trailing comma is ignored, but an empty field between two
    // commas has no '=' and throws.
    while (std::getline(fields, field, ',')) {
        const std::size_t eq = field.find('=');
        if (eq == std::string::npos)
            throw std::invalid_argument("expected key=value, got '" + field + "'");
        onField(field.substr(0, eq), parseNumber(field.substr(eq + 1), text));
    }
}

}  // namespace

Target parseTarget(const std::string& text)
{
    Target target;
    // A flag is used because range=0 is accepted and cannot mark a missing key. If a key is
    // repeated, the last value wins.
    bool has_range = false;
    forEachField(text, [&](const std::string& key, double value) {
        if (key == "range") {
            target.range_m = value;
            has_range = true;
        } else if (key == "vel") {
            target.velocity_mps = value;
        } else if (key == "az") {
            target.azimuth_deg = value;
        } else if (key == "el") {
            target.elevation_deg = value;
        } else if (key == "amp") {
            target.amplitude = value;
        } else if (key == "phase") {
            target.phase_rad = value;
        } else {
            throw std::invalid_argument("unknown target key '" + key + "' (range, vel, az, el, amp, phase)");
        }
    });
    if (!has_range)
        throw std::invalid_argument("target '" + text + "' has no range");
    return target;
}

GroundScatterer parseMover(const std::string& text)
{
    // The amplitude default is taken from Target, so movers and targets without amp stay equally
    // strong.
    double range = 0, azimuth = 0, vx = 0, vy = 0, amplitude = Target{}.amplitude;
    bool has_range = false, has_azimuth = false;
    forEachField(text, [&](const std::string& key, double value) {
        if (key == "range") {
            range = value;
            has_range = true;
        } else if (key == "az") {
            azimuth = value;
            has_azimuth = true;
        } else if (key == "vx") {
            vx = value;
        } else if (key == "vy") {
            vy = value;
        } else if (key == "amp") {
            amplitude = value;
        } else {
            throw std::invalid_argument("unknown mover key '" + key + "' (range, az, vx, vy, amp)");
        }
    });
    if (!has_range || !has_azimuth)
        throw std::invalid_argument("mover '" + text + "' needs range and az");
    return mover(range, azimuth, vx, vy, amplitude);
}

std::pair<double, double> parseVelocity(const std::string& text)
{
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos)
        throw std::invalid_argument("expected VX,VY, got '" + text + "'");
    // Only the first comma splits, so "1,2,3" fails when "2,3" is parsed as a number.
    return {parseNumber(text.substr(0, comma), text), parseNumber(text.substr(comma + 1), text)};
}

std::pair<int, std::complex<double>> parseChannelGain(const std::string& text)
{
    const std::size_t eq = text.find('=');
    // The search starts at '=', so a comma before it does not count and "1,2=3" is rejected.
    const std::size_t comma = text.find(',', eq == std::string::npos ? 0 : eq);
    if (eq == std::string::npos || comma == std::string::npos)
        throw std::invalid_argument("expected CH=RE,IM, got '" + text + "'");
    const double channel = parseNumber(text.substr(0, eq), text);
    // The channel is parsed as a double so that 5.5 is refused instead of truncated, and the range
    // is checked before the conversion to int.
    if (channel != std::floor(channel) || channel < 0 || channel >= kChannels)
        throw std::invalid_argument("channel must be 0..191 in '" + text + "'");
    // "12=0.5,-1" gives channel 12 with real part 0.5 and imaginary part -1.
    return {int(channel),
            {parseNumber(text.substr(eq + 1, comma - eq - 1), text), parseNumber(text.substr(comma + 1), text)}};
}

}  // namespace kelvaro::recording
