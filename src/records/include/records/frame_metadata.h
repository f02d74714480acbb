#pragma once
// Summary of one frame, written as one row of the frames CSV. The velocity correction writes all of
// its fields in every frame it runs; with the correction off they stay 0.

#include <chrono>
#include <cstdint>

struct frame_metadata {
    uint32_t frame_number;
    uint32_t num_detections;
    int32_t num_static_points;
    int32_t num_clusters;
    float vs_x;             // m/s
    float vs_y;             // m/s
    float vs_xy_mag;        // m/s
    float vs_alpha;         // degrees
    float car_velocity;     // m/s
    float car_yaw_rate;     // rad/s
    float car_turn_radius;  // m
    std::chrono::system_clock::time_point timestamp;
};
