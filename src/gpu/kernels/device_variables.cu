// Configuration mirrors, counters and debug switches of the kernels, with their host accessors.
// The initial values are those of the device image; the host sets the configured ones at start-up.

#include "gpu_kernels.h"

#include "cuda_check.h"

KELVARO_MANAGED_VAR(int, cfar_detection_counter, 0);
KELVARO_MANAGED_VAR(int, num_filtered_detections, 0);
KELVARO_MANAGED_VAR(int, num_static_points, 0);
KELVARO_MANAGED_VAR(float, range_corr, 0.0f);
KELVARO_MANAGED_VAR(float, range_bin_size, 0.390625f);
KELVARO_MANAGED_VAR(float, velocity_bin_size, 0.0409f);
KELVARO_MANAGED_VAR(float, peak_pruning_range, 10.0f);
KELVARO_MANAGED_VAR(float, peak_pruning_alt, 0.0f);
KELVARO_MANAGED_VAR(bool, replay_mode, false);
KELVARO_MANAGED_VAR(bool, debug_alternate_chain, false);
KELVARO_MANAGED_VAR(bool, debug_single_detection, false);
KELVARO_MANAGED_VAR(int, debug_index, 0);
KELVARO_MANAGED_VAR(int, debug_range_idx, 13);
KELVARO_MANAGED_VAR(int, debug_doppler_idx, 99);
KELVARO_MANAGED_VAR(float, rvc_snr_thresh_outlier_det, 5.0f);
KELVARO_MANAGED_VAR(float, rvc_eps_dbscan, 0.25f);

void resetNumStaticPoints()
{
    const int num = 0;
    CHECK_CUDA(cudaMemcpyToSymbol(num_static_points, &num, sizeof(int), 0, cudaMemcpyHostToDevice));
}

int getNumStaticPoints()
{
    int num = 0;
    CHECK_CUDA(cudaMemcpyFromSymbol(&num, num_static_points, sizeof(int), 0, cudaMemcpyDeviceToHost));
    return num;
}

void resetCfarDetectionCounter()
{
    const int num = 0;
    CHECK_CUDA(cudaMemcpyToSymbol(cfar_detection_counter, &num, sizeof(int), 0, cudaMemcpyHostToDevice));
}

int getCfarDetectionCounter()
{
    int num = 0;
    CHECK_CUDA(cudaMemcpyFromSymbol(&num, cfar_detection_counter, sizeof(int), 0, cudaMemcpyDeviceToHost));
    return num;
}

void resetNumFilteredDetections()
{
    const int num = 0;
    CHECK_CUDA(cudaMemcpyToSymbol(num_filtered_detections, &num, sizeof(int), 0, cudaMemcpyHostToDevice));
}

int getNumFilteredDetections()
{
    int num = 0;
    CHECK_CUDA(cudaMemcpyFromSymbol(&num, num_filtered_detections, sizeof(int), 0, cudaMemcpyDeviceToHost));
    return num;
}

void setRangeCorr(float value)
{
    CHECK_CUDA(cudaMemcpyToSymbol(range_corr, &value, sizeof(float), 0, cudaMemcpyHostToDevice));
}

void setPeakPruningRange(float value)
{
    CHECK_CUDA(cudaMemcpyToSymbol(peak_pruning_range, &value, sizeof(float), 0, cudaMemcpyHostToDevice));
}

// Copies the one byte of the bool: true leaves the bit pattern 0x00000001, a nonzero float.
void setPeakPruningAlt(bool value)
{
    CHECK_CUDA(cudaMemcpyToSymbol(peak_pruning_alt, &value, sizeof(bool), 0, cudaMemcpyHostToDevice));
}

void setReplayMode(bool value)
{
    CHECK_CUDA(cudaMemcpyToSymbol(replay_mode, &value, sizeof(bool), 0, cudaMemcpyHostToDevice));
}

void setDebugAlternateChain(bool value)
{
    CHECK_CUDA(cudaMemcpyToSymbol(debug_alternate_chain, &value, sizeof(bool), 0, cudaMemcpyHostToDevice));
}

void setDebugIndex(int value)
{
    CHECK_CUDA(cudaMemcpyToSymbol(debug_index, &value, sizeof(int), 0, cudaMemcpyHostToDevice));
}

void setDebugRangeIdx(int value)
{
    CHECK_CUDA(cudaMemcpyToSymbol(debug_range_idx, &value, sizeof(int), 0, cudaMemcpyHostToDevice));
}

void setDebugDopplerIdx(int value)
{
    CHECK_CUDA(cudaMemcpyToSymbol(debug_doppler_idx, &value, sizeof(int), 0, cudaMemcpyHostToDevice));
}

void setDebugSingleDetection(bool value)
{
    CHECK_CUDA(cudaMemcpyToSymbol(debug_single_detection, &value, sizeof(bool), 0, cudaMemcpyHostToDevice));
}

void setRangeBinSize(float value)
{
    CHECK_CUDA(cudaMemcpyToSymbol(range_bin_size, &value, sizeof(float), 0, cudaMemcpyHostToDevice));
}

void setVelocityBinSize(float value)
{
    CHECK_CUDA(cudaMemcpyToSymbol(velocity_bin_size, &value, sizeof(float), 0, cudaMemcpyHostToDevice));
}

void setRvcSnrThreshOutlierDet(float value)
{
    CHECK_CUDA(
        cudaMemcpyToSymbol(rvc_snr_thresh_outlier_det, &value, sizeof(float), 0, cudaMemcpyHostToDevice));
}
