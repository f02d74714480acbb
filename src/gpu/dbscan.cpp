/*
 * Groups detections into clusters by density. dbscan opens a cluster at an unvisited kept point
 * with enough neighbours, and expandCluster recursively gathers the points closer than eps from
 * the m-wide distance matrix. The neighbour counts must be filled in beforehand, and visited and
 * cluster_number start out cleared, as 0 means unassigned.
 */
#include "gpu/dbscan.h"

namespace {

void join(cluster* grown, int id, detection& point, int index)
{
    if (point.cluster_number != 0) {
        return;
    }
    point.cluster_number = id;
    // A point beyond the limit keeps the cluster's number, but is neither listed nor counted in
    // the azimuth range.
    if (grown->num_points >= static_cast<uint32_t>(kClusterMaxPoints)) {
        return;
    }
    grown->points[grown->num_points++] = index;
    if (point.azimuth > grown->max_azimuth) {
        grown->max_azimuth = point.azimuth;
    }
    if (point.azimuth < grown->min_azimuth) {
        grown->min_azimuth = point.azimuth;
    }
}

}  // namespace

int expandCluster(int idx, int min_points, const DbscanPoints& points, float eps, cluster* grown, int id)
{
    const float* row = points.distances + static_cast<uint32_t>(idx) * points.m;
    for (uint32_t k = 0; k < points.m; ++k) {
        // Written as a negation so that a NaN distance is skipped too.
        if (!(row[k] < eps)) {
            continue;
        }
        // idx and k count kept points, while q indexes detections.
        const int q = points.kept[k];
        detection& point = points.detections[q];
        if (!point.visited) {
            // Marked before the recursion, or two mutual neighbours would expand each other
            // endlessly.
            point.visited = true;
            if (point.neighbours >= min_points) {
                expandCluster(static_cast<int>(k), min_points, points, eps, grown, id);
            }
        }
        join(grown, id, point, q);
    }
    return 0;
}

int dbscan(const DbscanPoints& points, int min_points, float eps, cluster* clusters, int max_clusters)
{
    int c = 0;
    for (uint32_t j = 0; j < points.m; ++j) {
        const int p = points.kept[j];
        detection& seed = points.detections[p];
        if (seed.visited) {
            continue;
        }
        seed.visited = true;
        // Once max_clusters are open, further dense seeds get -1 just like sparse ones.
        if (seed.neighbours < min_points || c >= max_clusters) {
            seed.cluster_number = -1;
            continue;
        }
        cluster* opened = &clusters[c];
        opened->id = c + 1;
        opened->points[0] = p;
        opened->num_points = 1;
        opened->min_azimuth = seed.azimuth;
        opened->max_azimuth = seed.azimuth;
        seed.cluster_number = opened->id;
        ++c;
        expandCluster(static_cast<int>(j), min_points, points, eps, opened, opened->id);
    }
    return c;
}
