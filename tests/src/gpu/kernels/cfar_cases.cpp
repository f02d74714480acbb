#include "cfar_gold.h"
#include "kernel_cases.h"
#include "kernels/gpu_kernels.h"
#include "utils/cuda_check.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr unsigned int kCapacity = 4092;

struct Target {
    int row;
    int col;
    float level;
};

// A noise floor around `floor_db` with a deterministic ripple, plus point targets.
std::vector<float> makeMap(float floor_db, const std::vector<Target>& targets)
{
    std::vector<float> map(kMapCells);
    uint32_t state = 12345u;
    for (float& cell : map) {
        state = state * 1664525u + 1013904223u;
        cell = floor_db + static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    }
    for (const Target& t : targets) {
        map[static_cast<size_t>(t.row * kMapCols + t.col)] = t.level;
    }
    return map;
}

void applySettings(const CfarGoldSettings& s)
{
    cudaDeviceReset();
    setRangeCorr(s.range_corr);
    setRangeBinSize(s.range_bin_size);
    setPeakPruningRange(s.peak_pruning_range);
    setPeakPruningAlt(s.peak_pruning_alt);
}

void appendHits(std::vector<double>& out, std::vector<cfar_detection> hits)
{
    std::sort(hits.begin(), hits.end(), [](const cfar_detection& a, const cfar_detection& b) { return a.id < b.id; });
    for (const cfar_detection& h : hits) {
        out.insert(out.end(),
                   {double(h.id), double(h.range_idx), double(h.doppler_idx), double(h.snr), double(h.pruned)});
    }
}

void appendMask(std::vector<double>& out, const std::vector<bool>& mask)
{
    for (size_t i = 0; i < mask.size(); ++i) {
        if (mask[i]) {
            out.push_back(double(i));
        }
    }
}

Comparison runCfar(const std::vector<float>& map_in, const CfarGoldSettings& s)
{
    applySettings(s);
    std::vector<float> map = map_in;
    bool* mask = new bool[kMapCells]();
    std::vector<cfar_detection> hits(kCapacity, cfar_detection{});

    resetCfarDetectionCounter();
    KELVARO_LAUNCH(CFAR_1D_Range_Doppler, dim3(8, 8, 1), dim3(32, 16, 1), cudaStream_t{}, map.data(), mask, hits.data(),
                   s.train, s.guard, s.range_threshold_db, s.doppler_threshold_db, kCapacity);
    cudaDeviceSynchronize();
    const int counter = getCfarDetectionCounter();

    Comparison result;
    result.device.push_back(counter);
    hits.resize(std::min<size_t>(static_cast<size_t>(counter), kCapacity));
    appendHits(result.device, hits);
    appendMask(result.device, std::vector<bool>(mask, mask + kMapCells));
    delete[] mask;

    const CfarGoldResult gold = cfarGold(map_in, s);
    result.gold.push_back(double(gold.hits.size()));
    appendHits(result.gold, gold.hits);
    appendMask(result.gold, gold.mask);
    return result;
}

struct PruningInput {
    std::vector<float> map;
    std::vector<cfar_detection> hits;
    std::vector<bool> mask;
    int counter;
};

Comparison runPruning(PruningInput in, const CfarGoldSettings& s, unsigned int capacity)
{
    applySettings(s);
    bool* mask = new bool[kMapCells]();
    for (size_t i = 0; i < in.mask.size(); ++i) {
        mask[i] = in.mask[i];
    }
    std::vector<cfar_detection> hits = in.hits;
    CHECK_CUDA(cudaMemcpyToSymbol(cfar_detection_counter, &in.counter, sizeof(int), 0, cudaMemcpyHostToDevice));

    const unsigned int threads = static_cast<unsigned int>(hits.size());
    KELVARO_LAUNCH(PeakPruning, dim3(1, 1, 1), dim3(threads, 1, 1), cudaStream_t{}, in.map.data(), mask, hits.data(),
                   capacity);
    cudaDeviceSynchronize();
    delete[] mask;

    Comparison result;
    result.device.push_back(getNumFilteredDetections());
    for (const cfar_detection& h : hits) {
        result.device.push_back(h.pruned);
    }

    const size_t examined = std::min<size_t>({in.hits.size(), static_cast<size_t>(in.counter), capacity});
    std::vector<cfar_detection> gold_hits(in.hits.begin(), in.hits.begin() + static_cast<long>(examined));
    result.gold.push_back(peakPruningGold(in.map, in.mask, gold_hits, s));
    gold_hits.insert(gold_hits.end(), in.hits.begin() + static_cast<long>(examined), in.hits.end());
    for (const cfar_detection& h : gold_hits) {
        result.gold.push_back(h.pruned);
    }
    return result;
}

cfar_detection hitAt(int row, int col)
{
    cfar_detection h{};
    h.id = row * kMapCols + col;
    h.range_idx = col;
    h.doppler_idx = row;
    return h;
}

PruningInput pruningInput(const std::vector<Target>& cells, const std::vector<Target>& hit_cells)
{
    PruningInput in;
    in.map = makeMap(0.0f, cells);
    in.mask.assign(kMapCells, false);
    for (const Target& t : hit_cells) {
        in.hits.push_back(hitAt(t.row, t.col));
    }
    in.counter = static_cast<int>(in.hits.size());
    return in;
}

}  // namespace

Comparison cfarWrappedTrainingCells()
{
    // Training cells (guard 2, train 4: distances 2 to 5) that wrap around: the quiet cells at the
    // end of row 10 set the SNR of the hit at range bin 0; the 30 dB cells on both Doppler sides of
    // the 35 dB cells in rows 127 and 0, half of them across the wrap, keep those from being hits.
    std::vector<Target> targets = {{10, 0, 60.0f}, {127, 100, 35.0f}, {0, 50, 35.0f}};
    for (int col = 251; col <= 254; ++col) {
        targets.push_back({10, col, 0.0f});
    }
    for (int d = 2; d <= 5; ++d) {
        targets.push_back({127 - d, 100, 30.0f});
        targets.push_back({(127 + d) % kMapRows, 100, 30.0f});
        targets.push_back({kMapRows - d, 50, 30.0f});
        targets.push_back({d, 50, 30.0f});
    }
    CfarGoldSettings s;
    s.train = 4;
    return runCfar(makeMap(20.0f, targets), s);
}

Comparison cfarRangeCorrectionAndLastBins()
{
    // With range_corr 0.175 bin 0 is nearer than the correction; bins past 242 are never tested.
    const std::vector<Target> targets = {
        {20, 0, 60.0f}, {40, 1, 60.0f}, {60, 242, 60.0f}, {80, 243, 60.0f}, {100, 250, 60.0f},
    };
    CfarGoldSettings s;
    s.range_corr = 0.175f;
    return runCfar(makeMap(20.0f, targets), s);
}

Comparison cfarTrainingReachingPastTheMap()
{
    // guard + train - 1 = 139 Doppler rows: one wrap-around no longer stays in the map.
    const std::vector<Target> targets = {{5, 30, 60.0f}, {120, 200, 60.0f}};
    CfarGoldSettings s;
    s.guard = 120;
    s.train = 20;
    return runCfar(makeMap(20.0f, targets), s);
}

Comparison cfarWithoutTrainingCells()
{
    CfarGoldSettings s;
    s.train = 0;
    return runCfar(makeMap(20.0f, {{30, 30, 90.0f}}), s);
}

Comparison cfarThresholdIsStrict()
{
    // Flat map of 0 dB: a cell exactly 10 dB up sits on the threshold and is no hit.
    std::vector<float> map(kMapCells, 0.0f);
    map[30 * kMapCols + 40] = 10.0f;
    map[90 * kMapCols + 140] = 10.5f;
    return runCfar(map, CfarGoldSettings{});
}

Comparison cfarAlternativeModeMask()
{
    const std::vector<Target> targets = {{30, 30, 60.0f}, {30, 31, 58.0f}, {100, 180, 60.0f}};
    CfarGoldSettings s;
    s.peak_pruning_alt = true;
    return runCfar(makeMap(20.0f, targets), s);
}

Comparison pruningNeighbourRules()
{
    // Equal neighbours both stay; a stronger cell straight above or below does not prune; a
    // stronger cell in the next range column, on either diagonal, does.
    const std::vector<Target> cells = {
        {10, 10, 50.0f}, {10, 11, 50.0f},                   // equal pair
        {30, 20, 50.0f}, {31, 20, 70.0f}, {29, 20, 70.0f},  // stronger above and below
        {50, 40, 50.0f}, {51, 41, 51.0f},                   // stronger diagonal
        {70, 60, 50.0f}, {70, 59, 50.5f},                   // stronger left
    };
    const std::vector<Target> hits = {{10, 10, 0}, {10, 11, 0}, {30, 20, 0}, {50, 40, 0}, {70, 60, 0}};
    return runPruning(pruningInput(cells, hits), CfarGoldSettings{}, kCapacity);
}

Comparison pruningRangeLimit()
{
    // Defaults: 0.390625 m bins, range_corr 0.175, pruning range 15: bin 38 can be pruned, 39 not.
    const std::vector<Target> cells = {
        {10, 38, 50.0f},
        {10, 37, 60.0f},
        {20, 39, 50.0f},
        {20, 40, 60.0f},
    };
    CfarGoldSettings s;
    s.range_corr = 0.175f;
    return runPruning(pruningInput(cells, {{10, 38, 0}, {20, 39, 0}}), s, kCapacity);
}

Comparison pruningAlternativeMode()
{
    // A stronger neighbour prunes only when it is itself a CFAR hit (its mask entry is set).
    const std::vector<Target> cells = {
        {10, 10, 50.0f},
        {10, 11, 60.0f},
        {40, 10, 50.0f},
        {41, 11, 60.0f},
    };
    PruningInput in = pruningInput(cells, {{10, 10, 0}, {40, 10, 0}, {41, 11, 0}});
    in.mask[41 * kMapCols + 11] = true;
    in.mask[40 * kMapCols + 10] = true;
    CfarGoldSettings s;
    s.peak_pruning_alt = true;
    return runPruning(in, s, kCapacity);
}

Comparison pruningWrappedNeighbours()
{
    // Neighbours of range bin 0 and of Doppler rows 0 and 127 come from the other end.
    const std::vector<Target> cells = {
        {0, 0, 50.0f},
        {127, 255, 60.0f},
        {127, 5, 50.0f},
        {0, 6, 60.0f},
    };
    CfarGoldSettings s;
    s.peak_pruning_range = 1000.0f;
    return runPruning(pruningInput(cells, {{0, 0, 0}, {127, 5, 0}, {127, 255, 0}}), s, kCapacity);
}

Comparison pruningStopsAtCapacity()
{
    // The counter says 6 hits, the list holds 4: records past the list are never touched.
    const std::vector<Target> cells = {{10, 10, 50.0f}, {10, 11, 60.0f}, {20, 10, 50.0f}, {20, 11, 60.0f}};
    PruningInput in = pruningInput(cells, {{10, 10, 0}, {12, 10, 0}, {14, 10, 0}, {20, 10, 0}});
    in.counter = 6;
    return runPruning(in, CfarGoldSettings{}, 1);
}
