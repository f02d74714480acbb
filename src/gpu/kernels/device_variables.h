#pragma once
// Device-side configuration mirrors, counters and debug switches of the kernels. The host
// writes and reads them only through the accessors of device_accessors.h.

#include "../gpu_api.h"

extern __managed__ int cfar_detection_counter;
extern __managed__ int num_filtered_detections;
extern __managed__ int num_static_points;
extern __managed__ float range_corr;
extern __managed__ float range_bin_size;
extern __managed__ float velocity_bin_size;
extern __managed__ float peak_pruning_range;
// A float used as a switch: the host setter copies one bool byte into it, kernels test != 0.0f.
extern __managed__ float peak_pruning_alt;
extern __managed__ bool replay_mode;
extern __managed__ bool debug_alternate_chain;
extern __managed__ bool debug_single_detection;
extern __managed__ int debug_index;
extern __managed__ int debug_range_idx;
extern __managed__ int debug_doppler_idx;
extern __managed__ float rvc_snr_thresh_outlier_det;
// Neighbour radius of pdist2; the host never writes it.
extern __managed__ float rvc_eps_dbscan;
