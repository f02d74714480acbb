// Per-detection angle chain: Doppler unwrap choice, channel vectors, azimuth and elevation
// apertures and the merge of the peaks into the detection record.

#include "kernels/gpu_kernels.h"

#include "channel_tables.h"

#include <cstring>

namespace {

constexpr double kPi = 3.141592653589793;

// Unwrap tables hold one row of candidates per Doppler bin. A launch covering several detections
// gets the whole table; a single-detection launch gets the detection's row itself.
__device__ inline const int* candidateRow(const int* table, int doppler_idx, unsigned int extent)
{
    return extent != 1 ? table + kUnwrapCandidates * doppler_idx : table;
}

__device__ inline const float* phaseRow(const float* table, int doppler_idx, unsigned int extent)
{
    return extent != 1 ? table + kUnwrapCandidates * doppler_idx : table;
}

__device__ inline unsigned int cubeIndex(int channel, int doppler_idx, int range_idx)
{
    return static_cast<unsigned int>(channel) * kMapCells + doppler_idx * kMapCols + range_idx;
}

__device__ inline float quietNaN()
{
    const unsigned int bits = 0x7FC00000u;
    float value;
    memcpy(&value, &bits, sizeof(value));
    return value;
}

}  // namespace

// Block of num_ol_ant_pairs threads per detection: the mean phase step between transmit slots,
// seen on the overlapped antenna pairs, picks the closest unwrap candidate.
__global__ void DeltaPhi(float2* spectrum, detection* detections, int* unwrap_candidates, int* chosen)
{
    __shared__ float sin_angle[num_ol_ant_pairs];
    __shared__ float cos_angle[num_ol_ant_pairs];
    __shared__ int normalized[kUnwrapCandidates];
    __shared__ int normalized_idx[kUnwrapCandidates];
    __shared__ float dopplerInd_ext_norm;

    const int p = blockIdx.x * blockDim.x + threadIdx.x;
    const int i = blockIdx.z * blockDim.z + threadIdx.z;
    const detection& det = detections[i];
    const int d = det.doppler_idx;
    const int r = det.range_idx;
    const int* row = candidateRow(unwrap_candidates, d, gridDim.z * blockDim.z);

    if (p < num_ol_ant_pairs) {
        const float2 va = spectrum[cubeIndex(d_ol_ant_idxs[2 * p] - 1, d, r)];
        const float2 vb = spectrum[cubeIndex(d_ol_ant_idxs[2 * p + 1] - 1, d, r)];
        const float delta = wrapToPi(atan2f(va.x, va.y) - atan2f(vb.x, vb.y));
        sin_angle[p] = sinf(delta);
        cos_angle[p] = cosf(delta);
    }
    __syncthreads();

    // Pairwise tree: ((t0+t1)+(t2+t3))+((t4+t5)+(t6+t7)) plus (((t8+t9)+(t10+t11))+(t12+t13)).
    for (int stride = 1; stride < num_ol_ant_pairs; stride *= 2) {
        if (p % (2 * stride) == 0 && p + stride < num_ol_ant_pairs) {
            sin_angle[p] += sin_angle[p + stride];
            cos_angle[p] += cos_angle[p + stride];
        }
        __syncthreads();
    }

    if (p == 0) {
        const float mean = atan2f(sin_angle[0], cos_angle[0]);
        const double steps = static_cast<double>(mean) / kPi * 128 * 0.5 * kUnwrapCandidates;
        dopplerInd_ext_norm = static_cast<float>(trunc(steps + kUnwrapOffset) - kUnwrapOffset);
    }
    __syncthreads();

    if (p < kUnwrapCandidates) {
        normalized_idx[p] = p;
        normalized[p] = static_cast<int>(truncf(fabsf(static_cast<float>(row[p]) - dopplerInd_ext_norm)));
    }
    __syncthreads();

    // Arg-minimum in levels; only a strictly smaller value replaces, so ties keep the lower index.
    for (int stride = 1; stride <= 2; stride *= 2) {
        if (p % (2 * stride) == 0 && p + stride < kUnwrapCandidates) {
            if (normalized[p + stride] < normalized[p]) {
                normalized[p] = normalized[p + stride];
                normalized_idx[p] = normalized_idx[p + stride];
            }
        }
        __syncthreads();
    }

    if (p == 0) {
        for (int other = 4; other < kUnwrapCandidates; other += 4) {
            if (normalized[other] < normalized[0]) {
                normalized[0] = normalized[other];
                normalized_idx[0] = normalized_idx[other];
            }
        }
        // Three hypotheses centred on the best candidate where the row allows.
        const int best = normalized_idx[0];
        const int first = best >= 1 ? best - 1 : 0;
        chosen[i] = first < kUnwrapCandidates - kHypotheses ? first : kUnwrapCandidates - kHypotheses;
    }
}

// One thread per channel and hypothesis: the detection's cell of every channel, rotated back by
// the phase step of the hypothesis for the channel's transmit slot.
__global__ void DCBinVals(float2* spectrum, detection* detections, float* unwrap_phases, float2* dc_bin_vals,
                          int* chosen)
{
    const int c = blockIdx.x * blockDim.x + threadIdx.x;
    const int h = blockIdx.y * blockDim.y + threadIdx.y;
    const int i = blockIdx.z * blockDim.z + threadIdx.z;
    const detection& det = detections[i];
    const float* row = phaseRow(unwrap_phases, det.doppler_idx, gridDim.z * blockDim.z);

    const float phi = row[chosen[i] + h];
    const double slot = floor(c * 0.0625);
    const float a = static_cast<float>(slot * -static_cast<double>(phi));
    const float ca = cosf(a);
    const float sa = sinf(a);

    const float2 v = spectrum[cubeIndex(c, det.doppler_idx, det.range_idx)];
    dc_bin_vals[(kHypotheses * i + h) * kChannels + c] =
        make_float2(fmaf(v.x, ca, -(v.y * sa)), fmaf(v.y, ca, v.x * sa));
}

// The 113 azimuth elements sit at positions 71 to 183 of the 256-point row, weighted by the middle
// of the Hann window.
__global__ void CreateAzimuthArray(float2* az_input, float2* dc_bin_vals, unsigned int* az_channels)
{
    constexpr int kFirstPosition = 71;
    const int k = blockIdx.x * blockDim.x + threadIdx.x;
    const int y = blockIdx.y * blockDim.y + threadIdx.y;
    const int z = blockIdx.z * blockDim.z + threadIdx.z;
    const int q = z * (gridDim.y * blockDim.y) + y;

    const float2 v = dc_bin_vals[q * kChannels + az_channels[k]];
    const float w = hann_vector[kFirstPosition + k];
    az_input[q * kAngleFftSize + kFirstPosition + k] = make_float2(v.x * w, v.y * w);
}

// Five channels per elevation row at positions 0, 1, 4, 7 and 9; no window.
__global__ void CreateElevationArray(float2* el_input, float2* dc_bin_vals, int num_el_fft)
{
    const int e = blockIdx.x * blockDim.x + threadIdx.x;
    const int y = blockIdx.y * blockDim.y + threadIdx.y;
    const int z = blockIdx.z * blockDim.z + threadIdx.z;
    const int q = z * (gridDim.y * blockDim.y) + y;
    if (e >= num_el_fft) {
        return;
    }
    const int positions[5] = {0, 1, 4, 7, 9};
    float2* out = el_input + (q * num_el_fft + e) * kAngleFftSize;
    for (int j = 0; j < 5; ++j) {
        out[positions[j]] = dc_bin_vals[q * kChannels + five_el_fft[5 * e + j] - 1];
    }
}

// Power summed over the elevation rows, for the bins the elevation callback keeps (83 to 171).
__global__ void ElevationSum(float2* el_spectrum, float* el_sum, int num_el_fft)
{
    const int k = blockIdx.x * blockDim.x + threadIdx.x;
    const int y = blockIdx.y * blockDim.y + threadIdx.y;
    const int z = blockIdx.z * blockDim.z + threadIdx.z;
    const int q = z * (gridDim.y * blockDim.y) + y;
    const int b = kElevationFirstBin + k;

    float acc = 0.0f;
    for (int e = 0; e < num_el_fft; ++e) {
        const float2 v = el_spectrum[(q * num_el_fft + e) * kAngleFftSize + b];
        acc += fmaf(v.x, v.x, v.y * v.y);
    }
    el_sum[q * kAngleFftSize + b] = acc;
}

// Picks the hypothesis with the strongest combined azimuth and elevation peak and writes the
// detection's velocity and angles.
__global__ void MergePeaks(float* az_peak_values, int* az_peak_indices, float* el_peak_values, int* el_peak_indices,
                           detection* detections, int* unwrap_candidates, int* chosen, unsigned int count)
{
    const unsigned int i = blockIdx.x * blockDim.x + threadIdx.x;
    if (i >= count) {
        return;
    }
    const unsigned int q0 = kHypotheses * i;
    int best_h = 0;
    float best = 0.0f;
    for (int h = 0; h < kHypotheses; ++h) {
        const float product = el_peak_values[q0 + h] * az_peak_values[q0 + h];
        if (product > best) {
            best = product;
            best_h = h;
        }
    }

    detection& det = detections[i];
    const int* row = candidateRow(unwrap_candidates, det.doppler_idx, gridDim.x * blockDim.x);
    const int v = row[chosen[i] + best_h];

    det.azimuth_idx = az_peak_indices[q0 + best_h];
    det.elevation_idx = el_peak_indices[q0 + best_h];
    det.velocity_idx = v + kUnwrapOffset;
    det.azimuth = fov_az_scale_array[det.azimuth_idx];
    det.velocity = static_cast<float>(v + 1) * velocity_bin_size;
    det.ground_velocity = quietNaN();
}

__global__ void ComputeDopplerInd(int* candidates, float* phases)
{
    const int i = threadIdx.x;
    const int j = threadIdx.y;
    const int n = kUnwrapCandidates * i + j;
    if (n >= 1536) {
        return;
    }
    const int v = 128 * j + i - 832;
    candidates[n] = v;
    phases[n] = static_cast<float>(v * kPi / 768.0);
}
