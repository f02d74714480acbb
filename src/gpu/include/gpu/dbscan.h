#pragma once
// DBSCAN over the velocity correction's kept points in the plane of azimuth and radial velocity.
// Core points are decided by the neighbour counts pdist2 left in the detections (its own radius);
// clusters grow through every point nearer than eps to a core point.

#include "records/cluster.h"
#include "records/detection.h"

#include <cstdint>

// The distances and the kept-point list of one frame: kept[j] is the detection index of kept point
// j, distances[j * m + k] the distance of kept points j and k.
struct DbscanPoints {
    detection* detections;
    const int* kept;
    const float* distances;
    uint32_t m;
};

// Clusters the kept points into `clusters` (zeroed, max_clusters records) and returns how many it
// opened. Every kept point ends visited with cluster_number -1 (noise) or its cluster's id. Once
// the table is full, further core points are noise; a cluster whose member list is full still
// labels the points it reaches but lists no more of them.
int dbscan(const DbscanPoints& points, int min_points, float eps, cluster* clusters, int max_clusters);

// Grows cluster `grown` (number id) from kept point idx, depth first: an unvisited core point
// within eps is expanded before it joins. Returns 0.
int expandCluster(int idx, int min_points, const DbscanPoints& points, float eps, cluster* grown, int id);
