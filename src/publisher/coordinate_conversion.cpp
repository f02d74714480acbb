/*
 * Converts between polar detections and Cartesian points and compares points within a tolerance.
 * The forward conversions all go through toXyz, and xyz_to_polar reverses the same sign convention
 * for azimuth. The vector forms replace whatever the output held before.
 */
#include "publisher/coordinate_conversion.h"

#include <cmath>
#include <iostream>

namespace {

// Products in double from the float inputs, rounded to float once.
xyz_point toXyz(float range, float azimuth, float elevation)
{
    const double r = range;
    const double az = azimuth;
    const double el = elevation;
    // Range 10, azimuth 0.5236 (30 degrees) and elevation 0 give about (8.66, -5, 0).
    return {static_cast<float>(r * std::cos(az) * std::cos(el)), static_cast<float>(r * std::sin(-az) * std::cos(el)),
            static_cast<float>(r * std::sin(el))};
}

}  // namespace

// point is dereferenced unchecked and must not be null.
xyz_detection detection_polar_to_xyz(const polar_point_t* point)
{
    const xyz_point p = toXyz(point->range, point->azimuth, point->elevation);
    return {p.x, p.y, p.z, point->velocity, point->snr, point->ground_velocity};
}

void polar_to_xyz(const std::vector<polar_point_t>& input, std::vector<xyz_point>& output)
{
    output.clear();
    for (const auto& point : input) {
        output.push_back(toXyz(point.range, point.azimuth, point.elevation));
    }
}

void detections_polar_to_xyz(const std::vector<polar_point_t>& input, std::vector<xyz_detection>& output)
{
    output.clear();
    output.reserve(input.size());
    for (const auto& point : input) {
        output.push_back(detection_polar_to_xyz(&point));
    }
}

void xyz_to_polar(const std::vector<xyz_point>& input, std::vector<polar_point_t>& output)
{
    output.clear();
    output.reserve(input.size());
    for (const auto& p : input) {
        // Skipping makes output shorter than input, so indices need not match afterwards. A NaN
        // coordinate fails the range test and is skipped too.
        if (!isInRange(p.x, p.y, p.z)) {
            std::cout << "xyz_to_polar"
                      << ": xyz_point is outside kelvaro range: "
                      << " X: " << p.x << " Y: " << p.y << " Z: " << p.z << std::endl;
            continue;
        }
        // Velocity, snr and ground velocity stay zero, as a bare point carries none.
        polar_point_t polar{};
        polar.range = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        // The minus undoes the one in toXyz: (10, 10, 0) gives azimuth -0.785.
        polar.azimuth = -std::atan2(p.y, p.x);
        polar.elevation = std::atan2(p.z, std::sqrt(p.x * p.x + p.y * p.y));
        output.push_back(polar);
    }
}

bool isInRange(float x, float y, float z)
{
    return isBetween(-400.0f, x, 400.0f) && isBetween(-400.0f, y, 401.0f) && isBetween(-137.0f, z, 137.0f);
}

bool isBetween(float low, float value, float high)
{
    // Both ends are included.
    return low <= value && value <= high;
}

bool xyz_points_equal(const xyz_point& a, const xyz_point& b)
{
    // Each axis is compared by itself, so points that differ by 0.0004 on all three are still
    // equal.
    return std::fabs(a.x - b.x) < 0.0005f && std::fabs(a.y - b.y) < 0.0005f && std::fabs(a.z - b.z) < 0.0005f;
}

// Compares by index: the same points in another order are unequal, while two empty vectors are
// equal.
bool xyz_point_vectors_equal(const std::vector<xyz_point>& a, const std::vector<xyz_point>& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!xyz_points_equal(a[i], b[i])) {
            return false;
        }
    }
    return true;
}
