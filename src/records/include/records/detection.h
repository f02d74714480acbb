#pragma once
// Records passed between the host chain and the GPU kernels. Plain four-byte fields in native
// little-endian order: kernels, host code and the detections debug dump share this exact layout.

#include <cstddef>
#include <cstdint>

// One CFAR hit of the range-Doppler map.
struct cfar_detection {
    int32_t id;           // linear cell index, doppler_idx * cols + range_idx
    int32_t range_idx;    // column
    int32_t doppler_idx;  // row
    float snr;            // dB over the range noise estimate
    bool pruned;          // set by peak pruning only; the buffer clears reset it
};

// One detection of the frame; written byte for byte into "log/debug-%d-detections.bin".
struct detection {
    int32_t id;
    int32_t range_idx;
    int32_t doppler_idx;
    int32_t velocity_idx;    // chosen unwrap candidate + 768
    int32_t azimuth_idx;     // index into fov_az_scale_array
    int32_t elevation_idx;   // index into fov_el_scale_array
    float snr;               // dB
    float range;             // m
    float azimuth;           // degrees
    float elevation;         // degrees
    float velocity;          // m/s, radial
    float ground_velocity;   // m/s, NaN until the velocity correction sets it
    float x;                 // m
    float y;                 // m
    float z;                 // m
    int32_t reserved;        // never written; stays zero
    int32_t neighbours;      // within the clustering radius
    bool visited;            // DBSCAN visit mark, followed by three unused bytes
    int32_t cluster_number;  // 0 for none, clusters numbered from 1
};

// One published point; the publisher sends the first six fields.
struct polar_point_t {
    float range;            // m
    float azimuth;          // radians
    float elevation;        // radians
    float velocity;         // m/s
    float snr;              // dB
    float ground_velocity;  // m/s
    int32_t id;
};

static_assert(sizeof(cfar_detection) == 20, "cfar_detection layout");
static_assert(offsetof(cfar_detection, pruned) == 16, "cfar_detection layout");
static_assert(sizeof(detection) == 76, "detection is 19 four-byte words");
static_assert(offsetof(detection, snr) == 24, "detection layout");
static_assert(offsetof(detection, reserved) == 60, "detection layout");
static_assert(offsetof(detection, neighbours) == 64, "detection layout");
static_assert(offsetof(detection, visited) == 68, "detection layout");
static_assert(offsetof(detection, cluster_number) == 72, "detection layout");
static_assert(sizeof(polar_point_t) == 28, "polar_point_t is seven four-byte fields");
