#pragma once
// CPU reference of pdist2: Mahalanobis distances of selected detections in (azimuth, velocity)
// and the neighbour counts within the clustering radius.

#include "records/detection.h"

#include <vector>

struct Pdist2Gold {
    std::vector<float> distances;  // m x m, row-major
    std::vector<int> neighbours;   // per detection record
};

Pdist2Gold pdist2Gold(const std::vector<detection>& detections, const std::vector<int>& selected,
                      const float inverse_covariance[4], float radius);
