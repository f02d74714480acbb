#pragma once
// One DBSCAN cluster of the velocity correction; d_clusters holds rvc_max_clusters of them.

#include <cstdint>

constexpr int kClusterMaxPoints = 3000;

struct cluster {
    int32_t id;  // 1 for the first cluster of the frame
    uint32_t num_points;
    int32_t points[kClusterMaxPoints];  // indices into h_detections, in joining order
    float coeff[3];
    float min_azimuth;  // degrees
    float max_azimuth;  // degrees
};
