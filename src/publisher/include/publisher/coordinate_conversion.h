#pragma once
// Polar detections to Cartesian points in the radar frame: x ahead, y to the left, z up. Azimuth
// grows towards negative y. Only detection_polar_to_xyz serves the publisher; the vector
// conversions and comparisons are kept for consumers of the unit.

#include "records/detection.h"

#include <vector>

struct xyz_point {
    float x;  // m
    float y;  // m
    float z;  // m
};

// x, y, z of a published point followed by the three values it carries unchanged.
struct xyz_detection {
    float x;                // m
    float y;                // m
    float z;                // m
    float velocity;         // m/s
    float snr;              // dB
    float ground_velocity;  // m/s
};

// Reads the first six floats of a polar_point_t: range, azimuth (rad), elevation (rad), velocity,
// snr, ground velocity.
xyz_detection detection_polar_to_xyz(const polar_point_t* point);

void polar_to_xyz(const std::vector<polar_point_t>& input, std::vector<xyz_point>& output);
void detections_polar_to_xyz(const std::vector<polar_point_t>& input, std::vector<xyz_detection>& output);
// Points outside the box of isInRange are skipped with a line on standard output.
void xyz_to_polar(const std::vector<xyz_point>& input, std::vector<polar_point_t>& output);

bool isInRange(float x, float y, float z);
bool isBetween(float low, float value, float high);
bool xyz_points_equal(const xyz_point& a, const xyz_point& b);
bool xyz_point_vectors_equal(const std::vector<xyz_point>& a, const std::vector<xyz_point>& b);
