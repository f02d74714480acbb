/*
 * Writes one radar point cloud as text, a summary line and then one line per received point, to a
 * stream that the caller opens and keeps.
 */
#include "point_cloud_printer.h"

namespace kelvaro::listener {

void printPointCloud(std::FILE* out, const kelvaro_radar_point_cloud& cloud)
{
    std::fprintf(out, "frame %u timestamp %llu position %u mode %u points %u/%u\n", unsigned(cloud.frame_index),
                 (unsigned long long)cloud.timestamp, unsigned(cloud.radar_position_id), unsigned(cloud.radar_mode),
                 unsigned(cloud.num_points_expected), unsigned(cloud.num_points_received));
    for (unsigned i = 0; i < cloud.num_points_received; ++i) {
        const kelvaro_radar_point& p = cloud.radar_points[i];
        std::fprintf(out, "  %.4f %.4f %.4f %.4f %.4f %.4f\n", p.x, p.y, p.z, p.velocity, p.snr, p.ground_velocity);
    }
    // Flushed after each cloud, so a reader behind a pipe or file sees whole frames without
    // waiting for the buffer to fill.
    std::fflush(out);
}

}  // namespace kelvaro::listener
