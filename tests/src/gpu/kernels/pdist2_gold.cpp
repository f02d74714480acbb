/*
 * Works out, on the host, the distance between every two selected detections and how many
 * neighbours each detection record has. Distances are indexed by position in the selection, counts
 * by record number, so a record that was not selected keeps 0. The diagonal is skipped and also
 * stays 0.
 */
#include "pdist2_gold.h"

#include <cmath>

Pdist2Gold pdist2Gold(const std::vector<detection>& detections, const std::vector<int>& selected,
                      const float inverse_covariance[4], float radius)
{
    const std::size_t m = selected.size();
    Pdist2Gold gold;
    gold.distances.assign(m * m, 0.0f);
    gold.neighbours.assign(detections.size(), 0);
    const float g00 = inverse_covariance[0];
    const float g01 = inverse_covariance[1];
    const float g10 = inverse_covariance[2];
    const float g11 = inverse_covariance[3];
    for (std::size_t i = 0; i < m; ++i) {
        for (std::size_t j = 0; j < m; ++j) {
            if (i == j) {
                continue;
            }
            const detection& p = detections[static_cast<std::size_t>(selected[i])];
            const detection& q = detections[static_cast<std::size_t>(selected[j])];
            const float da = p.azimuth - q.azimuth;
            const float dv = p.velocity - q.velocity;
            const float d = std::sqrt(g00 * da * da + (g01 + g10) * da * dv + g11 * dv * dv);
            gold.distances[i * m + j] = d;
            // Both (i, j) and (j, i) come past, so j < i counts a pair once. A NaN distance fails
            // the comparison and adds nothing.
            if (d < radius && j < i) {
                ++gold.neighbours[static_cast<std::size_t>(selected[i])];
                ++gold.neighbours[static_cast<std::size_t>(selected[j])];
            }
        }
    }
    return gold;
}
