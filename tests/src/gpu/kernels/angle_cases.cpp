/*
 * Checks the choice of the unwrap candidate and the two peak searches against CPU references. For
 * the first, a fixture plants channel pairs with a known phase difference in an otherwise empty
 * cube and keeps the same values for the reference. For the others, rows of pseudo-random or
 * mostly zero values are searched by the kernel and by peakGold. Each case waits for the device
 * before it reads the output, and returns device and reference values in matching order.
 */
#include "angle_gold.h"
#include "kernel_cases.h"
#include "kernels/gpu_kernels.h"

#include <cmath>
#include <cstdint>

namespace {

struct Detection {
    int doppler_idx;
    int range_idx;
    float phase_step;  // radians between the two channels of every overlapped pair
};

// Unwrap candidates as the processor builds them: row d, entry j = 128 (j - 6) + (d - 64).
std::vector<int> unwrapTable()
{
    std::vector<int> table(static_cast<size_t>(kMapRows * kUnwrapCandidates));
    for (int d = 0; d < kMapRows; ++d) {
        for (int j = 0; j < kUnwrapCandidates; ++j) {
            table[static_cast<size_t>(d * kUnwrapCandidates + j)] = 128 * (j - 6) + (d - 64);
        }
    }
    return table;
}

std::vector<int> candidateRow(int doppler_idx)
{
    const std::vector<int> table = unwrapTable();
    const auto first = table.begin() + doppler_idx * kUnwrapCandidates;
    return std::vector<int>(first, first + kUnwrapCandidates);
}

// Holds the same pair values twice: in the cube for the kernel, and in first and second for the
// reference. Entry i of first and second belongs to detections[i] and lists its 14 pairs in the
// order of k.
struct PairFixture {
    std::vector<float2> cube;
    std::vector<detection> detections;
    std::vector<std::vector<ComplexValue>> first;
    std::vector<std::vector<ComplexValue>> second;
};

// Overlapped pairs are channel indices (8k - 1, 8k + 8) for k = 1 to 14. Each pair's phase
// difference is the detection's step plus a small per-pair spread, so the sum tree matters.
PairFixture pairFixture(const std::vector<Detection>& dets)
{
    PairFixture f;
    f.cube.assign(static_cast<size_t>(kChannels) * kMapCells, float2{0.0f, 0.0f});
    for (const Detection& det : dets) {
        detection d{};
        d.doppler_idx = det.doppler_idx;
        d.range_idx = det.range_idx;
        f.detections.push_back(d);
        std::vector<ComplexValue> a_values;
        std::vector<ComplexValue> b_values;
        for (int k = 1; k <= 14; ++k) {
            // Runs from -0.02 to 0.02 with k % 5. Over the 14 pairs it adds up to only 0.02, so
            // the mean step moves by less than 0.002 radians.
            const float spread = 0.01f * static_cast<float>(k % 5) - 0.02f;
            const float alpha = det.phase_step + spread + 0.3f * static_cast<float>(k);
            const float beta = 0.3f * static_cast<float>(k);
            // The sine goes into x and the cosine into y; swapping them would reverse the sign of
            // the phase difference. The two sides also differ in magnitude, 100 against 50.
            const float2 a{std::sin(alpha) * 100.0f, std::cos(alpha) * 100.0f};
            const float2 b{std::sin(beta) * 50.0f, std::cos(beta) * 50.0f};
            // Detections need distinct cells, or the later one would overwrite the cube values
            // while the earlier one's reference values stayed.
            const size_t cell = static_cast<size_t>(det.doppler_idx * kMapCols + det.range_idx);
            // The pairs run from channels 7 and 16 for k = 1 to channels 111 and 120 for k = 14.
            f.cube[static_cast<size_t>(8 * k - 1) * kMapCells + cell] = a;
            f.cube[static_cast<size_t>(8 * k + 8) * kMapCells + cell] = b;
            a_values.emplace_back(a.x, a.y);
            b_values.emplace_back(b.x, b.y);
        }
        f.first.push_back(a_values);
        f.second.push_back(b_values);
    }
    return f;
}

Comparison runDeltaPhiBatched(const std::vector<Detection>& dets)
{
    PairFixture f = pairFixture(dets);
    std::vector<int> table = unwrapTable();
    // No valid start index is negative, so an entry the kernel did not write stands out.
    std::vector<int> chosen(dets.size(), -1);
    // One block per detection and one thread per channel pair.
    KELVARO_LAUNCH_COOP(DeltaPhi, dim3(1, 1, static_cast<unsigned int>(dets.size())), dim3(14, 1, 1), cudaStream_t{},
                        f.cube.data(), f.detections.data(), table.data(), chosen.data());
    cudaDeviceSynchronize();

    Comparison result;
    for (size_t i = 0; i < dets.size(); ++i) {
        result.device.push_back(chosen[i]);
        // The kernel finds the detection's row in the whole table, while the reference is handed
        // just that row.
        result.gold.push_back(closestCandidateGold(f.first[i], f.second[i], candidateRow(dets[i].doppler_idx)));
    }
    return result;
}

std::vector<float2> randomRows(int rows, uint32_t seed)
{
    std::vector<float2> values(static_cast<size_t>(rows) * kAngleFftSize);
    for (float2& v : values) {
        // The unsigned arithmetic wraps modulo 2^32 by definition, so a seed gives the same rows
        // on every platform.
        seed = seed * 1664525u + 1013904223u;
        // The shift leaves a signed 20-bit number, which a float holds exactly; dividing by 4096
        // puts it between -128 and just under 128.
        v.x = static_cast<float>(static_cast<int32_t>(seed) >> 12) / 4096.0f;
        seed = seed * 1664525u + 1013904223u;
        v.y = static_cast<float>(static_cast<int32_t>(seed) >> 12) / 4096.0f;
    }
    return values;
}

void appendPeaks(Comparison& result, const std::vector<float>& values, const std::vector<int>& indices,
                 const std::vector<std::vector<float>>& rows)
{
    for (size_t q = 0; q < rows.size(); ++q) {
        const std::pair<float, int> gold = peakGold(rows[q]);
        // Value and index are appended as a pair, so a right peak value at a wrong bin still
        // fails.
        result.device.insert(result.device.end(), {double(values[q]), double(indices[q])});
        result.gold.insert(result.gold.end(), {double(gold.first), double(gold.second)});
    }
}

}  // namespace

Comparison deltaPhiBatched()
{
    // The first and last detections are neighbours in range with different steps, so reading the
    // cell next door would give another phase.
    return runDeltaPhiBatched({{64, 10, 0.0f}, {20, 100, 1.1f}, {100, 200, -2.0f}, {64, 11, 0.7f}});
}

Comparison deltaPhiSingleDetectionRow()
{
    // One detection: the kernel gets its row of candidates, not the whole table.
    const Detection det{90, 42, -0.9f};
    PairFixture f = pairFixture({det});
    // Serves as both the kernel's input and the reference's, so the result is an index into this
    // row.
    std::vector<int> row = candidateRow(det.doppler_idx);
    int chosen = -1;
    KELVARO_LAUNCH_COOP(DeltaPhi, dim3(1, 1, 1), dim3(14, 1, 1), cudaStream_t{}, f.cube.data(), f.detections.data(),
                        row.data(), &chosen);
    cudaDeviceSynchronize();
    return Comparison{{double(chosen)}, {double(closestCandidateGold(f.first[0], f.second[0], row))}};
}

Comparison deltaPhiEdgeCandidates()
{
    // Zero phase step at Doppler 64 picks candidate 6 (hypotheses 5 to 7); steps near +pi and -pi
    // at the edge rows pick the last and the first candidate (hypotheses 9 to 11 and 0 to 2).
    Comparison result = runDeltaPhiBatched({{64, 10, 0.02f}, {127, 10, 2.876f}, {0, 10, -3.1f}});
    // Replaces the calculated references with start indices worked out by hand, so this case does
    // not rely on closestCandidateGold. The start is one below the picked candidate, 6 giving 5,
    // but at the end of the row candidate 11 gives 9, so that three hypotheses still fit.
    result.gold = {5, 9, 0};
    return result;
}

Comparison complexPeakRows()
{
    // Two detections, three hypothesis rows each; the last row has two equal peaks.
    constexpr int kRows = 2 * kHypotheses;
    std::vector<float2> spectrum = randomRows(kRows, 7u);
    float2* tie_row = spectrum.data() + (kRows - 1) * kAngleFftSize;
    // Both bins have the power 250000. Random values stay within 128 per component, so their power
    // cannot exceed 32768 and these two are certain to be the row's largest.
    tie_row[5] = float2{300.0f, 400.0f};
    tie_row[6] = float2{400.0f, 300.0f};
    std::vector<float> values(kRows);
    std::vector<int> indices(kRows);
    KELVARO_LAUNCH_COOP(FindComplexPeak, dim3(1, 1, 2), dim3(kAngleFftSize, kHypotheses, 1), cudaStream_t{},
                        spectrum.data(), values.data(), indices.data());
    cudaDeviceSynchronize();

    std::vector<std::vector<float>> rows(kRows);
    for (int q = 0; q < kRows; ++q) {
        for (int k = 0; k < kAngleFftSize; ++k) {
            const float2 v = spectrum[static_cast<size_t>(q * kAngleFftSize + k)];
            // The fused form rounds once where separate steps would round twice, which can change
            // the last bit and so matters to an exact comparison.
            rows[static_cast<size_t>(q)].push_back(std::fma(v.x, v.x, v.y * v.y));
        }
    }
    Comparison result;
    appendPeaks(result, values, indices, rows);
    return result;
}

Comparison simplePeakRows()
{
    // Summed elevation rows hold values only in bins 83 to 171; an empty row peaks at bin 0.
    constexpr int kRows = 2 * kHypotheses;
    std::vector<float> sums(static_cast<size_t>(kRows) * kAngleFftSize, 0.0f);
    const std::vector<float2> noise = randomRows(kRows, 11u);
    // Stops one row early: the last row stays all zero and is the empty row of this case.
    for (int q = 0; q < kRows - 1; ++q) {
        for (int b = 83; b <= 171; ++b) {
            const size_t i = static_cast<size_t>(q * kAngleFftSize + b);
            // The absolute value keeps the entries from being negative, as sums of powers are.
            sums[i] = std::fabs(noise[i].x);
        }
    }
    std::vector<float> values(kRows);
    std::vector<int> indices(kRows);
    KELVARO_LAUNCH_COOP(FindSimplePeak, dim3(1, 1, 2), dim3(kAngleFftSize, kHypotheses, 1), cudaStream_t{}, sums.data(),
                        values.data(), indices.data());
    cudaDeviceSynchronize();

    std::vector<std::vector<float>> rows;
    for (int q = 0; q < kRows; ++q) {
        const auto first = sums.begin() + q * kAngleFftSize;
        rows.emplace_back(first, first + kAngleFftSize);
    }
    Comparison result;
    appendPeaks(result, values, indices, rows);
    return result;
}
