#pragma once
// Device-side configuration mirrors, counters and debug switches of the kernels. The host
// writes and reads them only through the accessors of device_accessors.h.

#include "gpu_api/gpu_api.h"

KELVARO_MANAGED_VAR_EXTERN(int, cfar_detection_counter);
KELVARO_MANAGED_VAR_EXTERN(int, num_filtered_detections);
KELVARO_MANAGED_VAR_EXTERN(int, num_static_points);
KELVARO_MANAGED_VAR_EXTERN(float, range_corr);
KELVARO_MANAGED_VAR_EXTERN(float, range_bin_size);
KELVARO_MANAGED_VAR_EXTERN(float, velocity_bin_size);
KELVARO_MANAGED_VAR_EXTERN(float, peak_pruning_range);
// A float used as a switch: the host setter copies one bool byte into it, kernels test != 0.0f.
KELVARO_MANAGED_VAR_EXTERN(float, peak_pruning_alt);
KELVARO_MANAGED_VAR_EXTERN(bool, replay_mode);
KELVARO_MANAGED_VAR_EXTERN(bool, debug_alternate_chain);
KELVARO_MANAGED_VAR_EXTERN(bool, debug_single_detection);
KELVARO_MANAGED_VAR_EXTERN(int, debug_index);
KELVARO_MANAGED_VAR_EXTERN(int, debug_range_idx);
KELVARO_MANAGED_VAR_EXTERN(int, debug_doppler_idx);
KELVARO_MANAGED_VAR_EXTERN(float, rvc_snr_thresh_outlier_det);
// Neighbour radius of pdist2; the host never writes it.
KELVARO_MANAGED_VAR_EXTERN(float, rvc_eps_dbscan);
