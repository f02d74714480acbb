// Host versions of the per-detection angle kernels: DeltaPhi's phase-step sums and candidate
// arg-minimum with the kernel's pairwise trees, without a fiber per antenna pair; DCBinVals with
// one rotation per transmit slot instead of one per channel; ElevationSum a hypothesis row at a
// time, each bin adding its rows in the kernel's order.

#include "kernels/gpu_kernels.h"

#include "channel_tables.h"

#include <cmath>

using gpu_host::HostVersion;

namespace {

constexpr double kPi = 3.141592653589793;

static_assert(num_ol_ant_pairs >= kUnwrapCandidates, "a thread per unwrap candidate");

unsigned int cubeIndex(int channel, int doppler_idx, int range_idx)
{
    return static_cast<unsigned int>(channel) * kMapCells + doppler_idx * kMapCols + range_idx;
}

// With one detection in the launch the table given is that detection's row.
template <class T>
const T* candidateRow(const T* table, int doppler_idx, unsigned int detections)
{
    return detections != 1 ? table + kUnwrapCandidates * doppler_idx : table;
}

}  // namespace

// One block of one thread per overlapped antenna pair for each detection along z.
bool HostVersion<&DeltaPhi>::covers(const dim3& grid, const dim3& block)
{
    return grid.x == 1 && grid.y == 1 && block.x == num_ol_ant_pairs && block.y == 1 && block.z == 1;
}
unsigned long long HostVersion<&DeltaPhi>::pieces(const dim3& grid, const dim3&)
{
    return grid.z;
}

void HostVersion<&DeltaPhi>::run(const dim3& grid, const dim3&, unsigned long long first, unsigned long long end,
                                 float2* spectrum, detection* detections, int* unwrap_candidates, int* chosen)
{
    for (unsigned long long b = first; b < end; ++b) {
        const int i = static_cast<int>(b);
        const detection& det = detections[i];
        const int d = det.doppler_idx;
        const int r = det.range_idx;
        const int* row = candidateRow(unwrap_candidates, d, grid.z);

        float sin_angle[num_ol_ant_pairs];
        float cos_angle[num_ol_ant_pairs];
        for (int p = 0; p < num_ol_ant_pairs; ++p) {
            const float2 va = spectrum[cubeIndex(d_ol_ant_idxs[2 * p] - 1, d, r)];
            const float2 vb = spectrum[cubeIndex(d_ol_ant_idxs[2 * p + 1] - 1, d, r)];
            const float delta = wrapToPi(atan2f(va.x, va.y) - atan2f(vb.x, vb.y));
            sin_angle[p] = sinf(delta);
            cos_angle[p] = cosf(delta);
        }
        for (int stride = 1; stride < num_ol_ant_pairs; stride *= 2) {
            for (int p = 0; p + stride < num_ol_ant_pairs; p += 2 * stride) {
                sin_angle[p] += sin_angle[p + stride];
                cos_angle[p] += cos_angle[p + stride];
            }
        }

        const float mean = atan2f(sin_angle[0], cos_angle[0]);
        const double steps = static_cast<double>(mean) / kPi * 128 * 0.5 * kUnwrapCandidates;
        const float dopplerInd_ext_norm = static_cast<float>(trunc(steps + kUnwrapOffset) - kUnwrapOffset);

        int normalized[kUnwrapCandidates];
        int normalized_idx[kUnwrapCandidates];
        for (int p = 0; p < kUnwrapCandidates; ++p) {
            normalized_idx[p] = p;
            normalized[p] = static_cast<int>(truncf(fabsf(static_cast<float>(row[p]) - dopplerInd_ext_norm)));
        }
        for (int stride = 1; stride <= 2; stride *= 2) {
            for (int p = 0; p + stride < kUnwrapCandidates; p += 2 * stride) {
                if (normalized[p + stride] < normalized[p]) {
                    normalized[p] = normalized[p + stride];
                    normalized_idx[p] = normalized_idx[p + stride];
                }
            }
        }
        for (int other = 4; other < kUnwrapCandidates; other += 4) {
            if (normalized[other] < normalized[0]) {
                normalized[0] = normalized[other];
                normalized_idx[0] = normalized_idx[other];
            }
        }
        const int best = normalized_idx[0];
        const int first_candidate = best >= 1 ? best - 1 : 0;
        chosen[i] =
            first_candidate < kUnwrapCandidates - kHypotheses ? first_candidate : kUnwrapCandidates - kHypotheses;
    }
}

// One block of a thread per channel and hypothesis for each detection along z.
bool HostVersion<&DCBinVals>::covers(const dim3& grid, const dim3& block)
{
    return grid.x == 1 && grid.y == 1 && block.z == 1;
}
unsigned long long HostVersion<&DCBinVals>::pieces(const dim3& grid, const dim3&)
{
    return grid.z;
}

// The rotation depends on the channel only through its transmit slot; cosf and sinf of the same
// angle give the same bits however often they are called.
void HostVersion<&DCBinVals>::run(const dim3& grid, const dim3& block, unsigned long long first, unsigned long long end,
                                  float2* spectrum, detection* detections, float* unwrap_phases, float2* dc_bin_vals,
                                  int* chosen)
{
    for (unsigned long long b = first; b < end; ++b) {
        const int i = static_cast<int>(b);
        const detection& det = detections[i];
        const float* row = candidateRow(unwrap_phases, det.doppler_idx, grid.z);
        for (int h = 0; h < static_cast<int>(block.y); ++h) {
            const float phi = row[chosen[i] + h];
            double rotated_slot = -1.0;
            float ca = 0.0f;
            float sa = 0.0f;
            for (int c = 0; c < static_cast<int>(block.x); ++c) {
                const double slot = floor(c * 0.0625);
                if (slot != rotated_slot) {
                    const float a = static_cast<float>(slot * -static_cast<double>(phi));
                    ca = cosf(a);
                    sa = sinf(a);
                    rotated_slot = slot;
                }
                const float2 v = spectrum[cubeIndex(c, det.doppler_idx, det.range_idx)];
                dc_bin_vals[(kHypotheses * i + h) * kChannels + c] =
                    make_float2(fmaf(v.x, ca, -(v.y * sa)), fmaf(v.y, ca, v.x * sa));
            }
        }
    }
}

// Rows of at most kAngleFftSize bins starting at bin 83.
bool HostVersion<&ElevationSum>::covers(const dim3& grid, const dim3& block)
{
    return grid.x == 1 && block.x <= kAngleFftSize;
}
unsigned long long HostVersion<&ElevationSum>::pieces(const dim3& grid, const dim3& block)
{
    return static_cast<unsigned long long>(grid.y) * block.y * grid.z * block.z;
}

void HostVersion<&ElevationSum>::run(const dim3&, const dim3& block, unsigned long long first, unsigned long long end,
                                     float2* el_spectrum, float* el_sum, int num_el_fft)
{
    const int bins = static_cast<int>(block.x);
    float acc[kAngleFftSize];
    for (unsigned long long piece = first; piece < end; ++piece) {
        const int q = static_cast<int>(piece);
        for (int k = 0; k < bins; ++k) {
            acc[k] = 0.0f;
        }
        for (int e = 0; e < num_el_fft; ++e) {
            const float2* __restrict in = el_spectrum + ((q * num_el_fft + e) * kAngleFftSize + kElevationFirstBin);
            for (int k = 0; k < bins; ++k) {
                acc[k] += fmaf(in[k].x, in[k].x, in[k].y * in[k].y);
            }
        }
        float* __restrict out = el_sum + (q * kAngleFftSize + kElevationFirstBin);
        for (int k = 0; k < bins; ++k) {
            out[k] = acc[k];
        }
    }
}
