// Host version of DeltaPhi: each detection's phase-step sums and candidate arg-minimum with the
// kernel's pairwise trees, without a fiber per antenna pair.

#include "gpu_kernels.h"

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

}  // namespace

// One block of one thread per overlapped antenna pair for each detection along z.
bool HostVersion<&DeltaPhi>::covers(const dim3& grid, const dim3& block)
{
    return grid.x == 1 && grid.y == 1 && block.x == num_ol_ant_pairs && block.y == 1 && block.z == 1;
}
unsigned long long HostVersion<&DeltaPhi>::pieces(const dim3& grid, const dim3&) { return grid.z; }

void HostVersion<&DeltaPhi>::run(const dim3& grid, const dim3&, unsigned long long first, unsigned long long end,
                                 float2* spectrum, detection* detections, int* unwrap_candidates, int* chosen)
{
    for (unsigned long long b = first; b < end; ++b) {
        const int i = static_cast<int>(b);
        const detection& det = detections[i];
        const int d = det.doppler_idx;
        const int r = det.range_idx;
        // With one detection in the launch the table given is that detection's row.
        const int* row = grid.z != 1 ? unwrap_candidates + kUnwrapCandidates * d : unwrap_candidates;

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
        chosen[i] = first_candidate < kUnwrapCandidates - kHypotheses ? first_candidate
                                                                       : kUnwrapCandidates - kHypotheses;
    }
}
