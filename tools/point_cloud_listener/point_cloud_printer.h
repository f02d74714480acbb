#pragma once

#include <cstdio>

#include <kelvaro_radar_api_core/kelvaro_radar_api_core.h>

namespace kelvaro::listener {

// One header line (frame index, timestamp, position id, mode, points expected/received), then one
// line per received point: x y z velocity snr ground_velocity.
void printPointCloud(std::FILE* out, const kelvaro_radar_point_cloud& cloud);

}  // namespace kelvaro::listener
