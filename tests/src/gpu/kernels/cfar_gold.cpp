/*
 * Recomputes detection and pruning cell by cell on the CPU as the reference for the kernels.
 * Detection compares each tested cell with noise estimates along range and Doppler and builds the
 * hit list, plus a mask in the alternative mode. Pruning then takes such a list, with the same map
 * and mask, and flags hits that have a stronger neighbour. Both treat the map as wrapping around
 * at its edges.
 */
#include "cfar_gold.h"

#include "kernels/chain_geometry.h"

#include <algorithm>
#include <cmath>

namespace {

// The remainder of a negative number is negative in C++, so size is added and the remainder taken
// again. This also holds past one full turn: -134 with size 128 gives -6, then 122.
int wrap(int value, int size)
{
    return ((value % size) + size) % size;
}

float at(const std::vector<float>& map, int row, int col)
{
    return map[static_cast<size_t>(wrap(row, kMapRows) * kMapCols + wrap(col, kMapCols))];
}

// Mean of the quieter side, training cells guard .. guard + train - 1 away.
float noiseEstimate(const std::vector<float>& map, int row, int col, int row_step, int col_step,
                    const CfarGoldSettings& s)
{
    float before = 0.0f;
    float after = 0.0f;
    for (int k = 0; k < s.train; ++k) {
        const int distance = s.guard + k;
        before += at(map, row - distance * row_step, col - distance * col_step);
        after += at(map, row + distance * row_step, col + distance * col_step);
    }
    // With train 0 this is 0 / 0, a NaN, which fails every threshold comparison, so no cell
    // becomes a hit.
    return std::min(after, before) / static_cast<float>(s.train);
}

}  // namespace

CfarGoldResult cfarGold(const std::vector<float>& map, const CfarGoldSettings& s)
{
    CfarGoldResult result;
    result.mask.assign(map.size(), false);
    for (int row = 0; row < kMapRows; ++row) {
        for (int col = 0; col <= 242; ++col) {
            // With range_corr 0.175 only bin 0 is skipped, as bin 1 already lies at 0.390625.
            if (s.range_corr > static_cast<float>(col) * s.range_bin_size) {
                continue;
            }
            const float cell = at(map, row, col);
            const float range_noise = noiseEstimate(map, row, col, 0, 1, s);
            const float doppler_noise = noiseEstimate(map, row, col, 1, 0, s);
            if (cell > range_noise + s.range_threshold_db && cell > doppler_noise + s.doppler_threshold_db) {
                cfar_detection hit{};
                hit.id = row * kMapCols + col;
                hit.range_idx = col;
                hit.doppler_idx = row;
                hit.snr = cell - range_noise;
                result.hits.push_back(hit);
                if (s.peak_pruning_alt) {
                    result.mask[static_cast<size_t>(hit.id)] = true;
                }
            }
        }
    }
    std::sort(result.hits.begin(), result.hits.end(),
              [](const cfar_detection& a, const cfar_detection& b) { return a.id < b.id; });
    return result;
}

int peakPruningGold(const std::vector<float>& map, const std::vector<bool>& mask, std::vector<cfar_detection>& hits,
                    const CfarGoldSettings& s)
{
    int pruned = 0;
    for (cfar_detection& hit : hits) {
        // The fused operation rounds once, which matters right at the limit.
        const float distance = std::fma(static_cast<float>(hit.range_idx), s.range_bin_size, -s.range_corr);
        if (distance > s.peak_pruning_range) {
            continue;
        }
        const float cut = map[static_cast<size_t>(hit.id)];
        bool stronger = false;
        // Offset 0 is left out, so the cells straight above and below in Doppler never prune a
        // hit.
        for (int dr : {-1, 1}) {
            for (int dd : {-1, 0, 1}) {
                const int row = wrap(hit.doppler_idx + dd, kMapRows);
                const int col = wrap(hit.range_idx + dr, kMapCols);
                const size_t cell = static_cast<size_t>(row * kMapCols + col);
                // Only the map and mask are read, never another hit's pruned flag, so the order of
                // the hits does not affect the result.
                if (map[cell] > cut && (!s.peak_pruning_alt || mask[cell])) {
                    stronger = true;
                }
            }
        }
        if (stronger) {
            hit.pruned = true;
            ++pruned;
        }
    }
    return pruned;
}
