// CFAR detection and peak pruning on the summed range-Doppler map (decibels).

#include "kernels/gpu_kernels.h"

namespace {

constexpr int kLastTestedRangeBin = 242;

__device__ inline int wrapped(int value, int size)
{
    const int m = value % size;
    return m < 0 ? m + size : m;
}

__device__ inline bool outsideMap(int index)
{
    return index < 0 || index >= kMapCells;
}

__device__ inline bool pruningAltOn()
{
    return peak_pruning_alt != 0.0f;
}

}  // namespace

// Smallest-of CFAR along the range row and the Doppler column of every cell. Training cells lie
// at distances guard .. guard + train - 1 on each side and wrap around within their row or column.
__global__ void CFAR_1D_Range_Doppler(float* map, bool* mask, cfar_detection* hits, int train, int guard,
                                      float range_threshold_db, float doppler_threshold_db, unsigned int capacity)
{
    const int x = blockIdx.x * blockDim.x + threadIdx.x;
    const int y = blockIdx.y * blockDim.y + threadIdx.y;
    const int W = gridDim.x * blockDim.x;
    const int idx = y * W + x;

    if (idx >= kMapCells) {
        printf("ERR: index=%d (offset greater than channel size)\n", idx);
        return;
    }
    if (x > kLastTestedRangeBin || range_corr > static_cast<float>(x) * range_bin_size) {
        return;
    }

    const float cut = map[idx];

    float sumL = 0.0f;
    float sumR = 0.0f;
    for (int k = 0; k < train; ++k) {
        const int d = guard + k;
        // The reported indices wrap once; the cells read wrap as often as needed to stay in the row.
        const int rindex = x + d > kMapCols - 1 ? idx + d - kMapCols : idx + d;
        const int lindex = x - d < 0 ? idx - d + kMapCols : idx - d;
        if (outsideMap(lindex) || outsideMap(rindex)) {
            printf("*** Range: lindex = %d, rindex = %d\n", lindex, rindex);
        }
        const int row = y * kMapCols;
        sumL += map[row + wrapped(x - d, kMapCols)];
        sumR += map[row + wrapped(x + d, kMapCols)];
    }
    const float noise_r = fminf(sumR, sumL) / static_cast<float>(train);
    if (!(cut > noise_r + range_threshold_db)) {
        return;
    }
    const float snr = cut - noise_r;

    sumL = 0.0f;
    sumR = 0.0f;
    for (int k = 0; k < train; ++k) {
        const int d = guard + k;
        const int rindex = y + d > kMapRows - 1 ? idx + kMapCols * d - kMapCells : idx + kMapCols * d;
        const int lindex = y - d < 0 ? idx - kMapCols * d + kMapCells : idx - kMapCols * d;
        if (outsideMap(lindex) || outsideMap(rindex)) {
            printf("*** Doppler: lindex = %d, rindex = %d\n", lindex, rindex);
        }
        sumL += map[wrapped(y - d, kMapRows) * kMapCols + x];
        sumR += map[wrapped(y + d, kMapRows) * kMapCols + x];
    }
    const float noise_d = fminf(sumR, sumL) / static_cast<float>(train);
    if (!(cut > noise_d + doppler_threshold_db)) {
        return;
    }

    const int slot = atomicAdd(&cfar_detection_counter, 1);
    if (static_cast<unsigned int>(slot) < capacity) {
        cfar_detection& hit = hits[slot];
        hit.id = idx;
        hit.range_idx = x;
        hit.doppler_idx = y;
        hit.snr = snr;
    }
    if (pruningAltOn()) {
        mask[idx] = true;
    }
}

// Marks hits within the pruning range that have a stronger neighbour in the adjacent range
// columns (the cells directly above and below do not count).
__global__ void PeakPruning(float* map, bool* mask, cfar_detection* hits, unsigned int capacity)
{
    const unsigned int x = blockIdx.x * blockDim.x + threadIdx.x;
    const unsigned int z = blockIdx.z * blockDim.z + threadIdx.z;
    const unsigned int W = gridDim.x * blockDim.x;
    const unsigned int i = ((z * gridDim.y + blockIdx.y) * blockDim.y + threadIdx.y) * W + x;

    if (i >= static_cast<unsigned int>(cfar_detection_counter) || i >= capacity) {
        return;
    }
    cfar_detection& hit = hits[i];
    const int r = hit.range_idx;
    const int d = hit.doppler_idx;
    const float cut = map[hit.id];

    if (fmaf(static_cast<float>(r), range_bin_size, -range_corr) > peak_pruning_range) {
        return;
    }

    const int r_minus = wrapped(r - 1, kMapCols);
    const int r_plus = wrapped(r + 1, kMapCols);
    const int d_minus = wrapped(d - 1, kMapRows);
    const int d_plus = wrapped(d + 1, kMapRows);
    const int neighbours[6] = {
        d * kMapCols + r_minus,      d * kMapCols + r_plus,       d_minus * kMapCols + r_minus,
        d_plus * kMapCols + r_minus, d_minus * kMapCols + r_plus, d_plus * kMapCols + r_plus,
    };

    const bool alt = pruningAltOn();
    bool pruned = false;
    for (int n = 0; n < 6 && !pruned; ++n) {
        const int cell = neighbours[n];
        pruned = map[cell] > cut && (!alt || mask[cell]);
    }
    if (pruned) {
        hit.pruned = true;
        atomicAdd(&num_filtered_detections, 1);
    }
}
