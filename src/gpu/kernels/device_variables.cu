// Configuration mirrors, counters and debug switches of the kernels, with their host accessors.
// The initial values are those of the device image; the host sets the configured ones at start-up.

#include "kernels/gpu_kernels.h"

#include "utils/cuda_check.h"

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

namespace {

// One checked symbol copy per accessor: the host value's own size is copied, so a bool setter
// writes one byte whatever the variable's type.
template <class Symbol, class T>
void writeSymbol(const Symbol& symbol, T value)
{
    CHECK_CUDA(cudaMemcpyToSymbol(symbol, &value, sizeof(T), 0, cudaMemcpyHostToDevice));
}

template <class T, class Symbol>
T readSymbol(const Symbol& symbol)
{
    T value{};
    CHECK_CUDA(cudaMemcpyFromSymbol(&value, symbol, sizeof(T), 0, cudaMemcpyDeviceToHost));
    return value;
}

}  // namespace

void resetNumStaticPoints()
{
    writeSymbol(num_static_points, 0);
}

int getNumStaticPoints()
{
    return readSymbol<int>(num_static_points);
}

void resetCfarDetectionCounter()
{
    writeSymbol(cfar_detection_counter, 0);
}

int getCfarDetectionCounter()
{
    return readSymbol<int>(cfar_detection_counter);
}

void resetNumFilteredDetections()
{
    writeSymbol(num_filtered_detections, 0);
}

int getNumFilteredDetections()
{
    return readSymbol<int>(num_filtered_detections);
}

void setRangeCorr(float value)
{
    writeSymbol(range_corr, value);
}

void setPeakPruningRange(float value)
{
    writeSymbol(peak_pruning_range, value);
}

// Copies the one byte of the bool: true leaves the bit pattern 0x00000001, a nonzero float.
void setPeakPruningAlt(bool value)
{
    writeSymbol(peak_pruning_alt, value);
}

void setReplayMode(bool value)
{
    writeSymbol(replay_mode, value);
}

void setDebugAlternateChain(bool value)
{
    writeSymbol(debug_alternate_chain, value);
}

void setDebugIndex(int value)
{
    writeSymbol(debug_index, value);
}

void setDebugRangeIdx(int value)
{
    writeSymbol(debug_range_idx, value);
}

void setDebugDopplerIdx(int value)
{
    writeSymbol(debug_doppler_idx, value);
}

void setDebugSingleDetection(bool value)
{
    writeSymbol(debug_single_detection, value);
}

void setRangeBinSize(float value)
{
    writeSymbol(range_bin_size, value);
}

void setVelocityBinSize(float value)
{
    writeSymbol(velocity_bin_size, value);
}

void setRvcSnrThreshOutlierDet(float value)
{
    writeSymbol(rvc_snr_thresh_outlier_det, value);
}
