/*
 * Runs five angle kernels on small made-up inputs and sets their output beside CPU references.
 * Each case fills host vectors, launches the kernel on them, waits for the device and only then
 * reads the output. The result is a Comparison whose device and gold lists are filled in step, so
 * that entry n of one belongs to entry n of the other. Most outputs are first filled with a marker
 * value, and the comparison covers the places a kernel must leave alone as well as those it must
 * write.
 */
#include "angle_array_gold.h"
#include "kernel_cases.h"
#include "kernels/gpu_kernels.h"
#include "pseudo_random.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Output arrays start with this value, and the reference keeps it wherever the kernel must not
// write, so a stray write shows up as a difference.
constexpr float kUntouched = 9.0f;

struct Cell {
    int doppler_idx;
    int range_idx;
};

// Unwrap phases as the processor builds them: row d, entry j = (128 (j - 6) + d - 64) pi / 768.
std::vector<float> phaseTable()
{
    std::vector<float> table(static_cast<std::size_t>(kMapRows) * kUnwrapCandidates);
    for (int d = 0; d < kMapRows; ++d) {
        for (int j = 0; j < kUnwrapCandidates; ++j) {
            // Calculated in double and rounded to float once at the end. Row 64, entry 6 gives 0;
            // row 0, entry 0 gives -832 pi / 768, about -3.403.
            table[static_cast<std::size_t>(d * kUnwrapCandidates + j)] =
                static_cast<float>((128 * (j - 6) + d - 64) * 3.141592653589793 / 768.0);
        }
    }
    return table;
}

std::vector<float2> randomValues(std::size_t count, uint32_t seed)
{
    // The same seed gives the same values on every run, so a failure can be repeated.
    PseudoRandom random(seed);
    std::vector<float2> values(count);
    for (float2& v : values) {
        v = float2{random.uniform(-100.0f, 100.0f), random.uniform(-100.0f, 100.0f)};
    }
    return values;
}

void appendComplex(std::vector<double>& out, float2 v)
{
    out.push_back(v.x);
    out.push_back(v.y);
}

double bitsOf(float value)
{
    // NaN never compares equal to itself, so a field expected to be NaN is compared by its bit
    // pattern. A double holds any 32-bit integer exactly.
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

Comparison runDCBinVals(const std::vector<Cell>& cells, const std::vector<int>& chosen, bool own_row)
{
    // One map of kMapCells per channel, zero except at the detections' cells, so a kernel that
    // reads a wrong cell will normally pick up zeros.
    std::vector<float2> spectrum(static_cast<std::size_t>(kChannels) * kMapCells, float2{0.0f, 0.0f});
    std::vector<detection> detections;
    const std::vector<float2> values = randomValues(cells.size() * kChannels, 21u);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        detection d{};
        d.doppler_idx = cells[i].doppler_idx;
        d.range_idx = cells[i].range_idx;
        detections.push_back(d);
        for (int c = 0; c < kChannels; ++c) {
            // The same value goes to the device under channel and cell and is kept for the
            // reference under detection and channel. Two detections must not share a cell, or the
            // later one would overwrite the earlier.
            spectrum[static_cast<std::size_t>(c) * kMapCells + d.doppler_idx * kMapCols + d.range_idx] =
                values[i * kChannels + static_cast<std::size_t>(c)];
        }
    }
    const std::vector<float> table = phaseTable();
    std::vector<float> phases = table;
    // The kernel then gets only the row of the first cell, so this form is valid for a single
    // detection.
    if (own_row) {
        const auto first = table.begin() + cells[0].doppler_idx * kUnwrapCandidates;
        phases.assign(first, first + kUnwrapCandidates);
    }
    // The reference below reads the caller's array, which stays unchanged whatever the kernel does
    // with its copy.
    std::vector<int> chosen_copy = chosen;
    std::vector<float2> out(cells.size() * kHypotheses * kChannels);
    // One block per detection, with one thread for each channel and hypothesis, hence one thread
    // per output value.
    KELVARO_LAUNCH(DCBinVals, dim3(1, 1, static_cast<unsigned int>(cells.size())), dim3(kChannels, kHypotheses, 1),
                   cudaStream_t{}, spectrum.data(), detections.data(), phases.data(), out.data(), chosen_copy.data());
    // The launch may return before the kernel has finished; the host must not read the output, nor
    // let the vectors go, before this returns.
    cudaDeviceSynchronize();

    Comparison result;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        for (int h = 0; h < kHypotheses; ++h) {
            // Looks up the full table even when the kernel got a single row, so both forms must
            // yield the same phases. For Doppler row 64 and chosen 5, the three hypotheses use
            // entries 5, 6 and 7, which are -pi/6, 0 and pi/6.
            const float phi = table[static_cast<std::size_t>(cells[i].doppler_idx * kUnwrapCandidates + chosen[i] + h)];
            for (int c = 0; c < kChannels; ++c) {
                appendComplex(
                    result.device,
                    out[(kHypotheses * i + static_cast<std::size_t>(h)) * kChannels + static_cast<std::size_t>(c)]);
                appendComplex(result.gold, dcBinValGold(values[i * kChannels + static_cast<std::size_t>(c)],
                                                        static_cast<unsigned int>(c), phi));
            }
        }
    }
    return result;
}

}  // namespace

Comparison dcBinValsBatched()
{
    // The cells cover a middle row and both edge rows, and the choices 0 and 9 cover the first and
    // last three candidates, entries 0 to 2 and 9 to 11.
    return runDCBinVals({{64, 10}, {0, 200}, {127, 42}}, {5, 0, 9}, false);
}

Comparison dcBinValsSingleDetectionRow()
{
    return runDCBinVals({{90, 17}}, {3}, true);
}

Comparison azimuthApertures()
{
    // Two detections: 113 channel values per hypothesis land on positions 71 to 183, windowed;
    // the rest of each row is left alone.
    constexpr int kDetections = 2;
    constexpr int kRows = kDetections * kHypotheses;
    const std::vector<float2> dc = randomValues(static_cast<std::size_t>(kRows) * kChannels, 31u);
    std::vector<unsigned int> az_channels(kAzimuthElements);
    for (int k = 0; k < kAzimuthElements; ++k) {
        // A scrambled channel order, starting 11, 48, 85, so that a kernel which ignored the table
        // and took channels in sequence would fail.
        az_channels[static_cast<std::size_t>(k)] = static_cast<unsigned int>((k * 37 + 11) % kChannels);
    }
    std::vector<float2> dc_copy = dc;
    std::vector<float2> out(static_cast<std::size_t>(kRows) * kAngleFftSize, float2{kUntouched, kUntouched});
    KELVARO_LAUNCH(CreateAzimuthArray, dim3(1, 1, kDetections), dim3(kAzimuthElements, kHypotheses, 1), cudaStream_t{},
                   out.data(), dc_copy.data(), az_channels.data());
    cudaDeviceSynchronize();

    Comparison result;
    for (int q = 0; q < kRows; ++q) {
        for (int p = 0; p < kAngleFftSize; ++p) {
            float2 gold{kUntouched, kUntouched};
            // Position 71 takes element 0 and position 183 element 112, which makes the 113
            // values.
            if (p >= 71 && p <= 183) {
                const float2 v =
                    dc[static_cast<std::size_t>(q * kChannels) + az_channels[static_cast<std::size_t>(p - 71)]];
                // The window is taken at the position in the 256-point row, not at the element
                // number: element 0 is weighted with about 0.585, the value at 71, not with 0.
                const float w = hannGold(p);
                gold = float2{v.x * w, v.y * w};
            }
            appendComplex(result.device, out[static_cast<std::size_t>(q * kAngleFftSize + p)]);
            appendComplex(result.gold, gold);
        }
    }
    return result;
}

Comparison elevationApertures()
{
    // Six elevation rows of a block of ten threads: rows 6 to 9 are not written; in each row only
    // positions 0, 1, 4, 7 and 9 are.
    constexpr int kDetections = 2;
    constexpr int kRows = kDetections * kHypotheses;
    constexpr int kElevationRows = 6;
    const std::vector<float2> dc = randomValues(static_cast<std::size_t>(kRows) * kChannels, 41u);
    std::vector<float2> dc_copy = dc;
    // Sized for ten rows per hypothesis although only six are asked for, which leaves space where
    // writes by the surplus threads would be seen.
    std::vector<float2> out(static_cast<std::size_t>(kRows) * 10 * kAngleFftSize, float2{kUntouched, kUntouched});
    KELVARO_LAUNCH(CreateElevationArray, dim3(1, 1, kDetections), dim3(10, kHypotheses, 1), cudaStream_t{}, out.data(),
                   dc_copy.data(), kElevationRows);
    cudaDeviceSynchronize();

    std::vector<float2> gold(out.size(), float2{kUntouched, kUntouched});
    for (int q = 0; q < kRows; ++q) {
        for (int e = 0; e < kElevationRows; ++e) {
            for (int j = 0; j < 5; ++j) {
                // Rows are packed by the six in use, not by the ten threads, so hypothesis 1
                // starts at row 6. The table counts channels from 1, hence the subtraction: entry
                // 54 reads index 53.
                gold[static_cast<std::size_t>((q * kElevationRows + e) * kAngleFftSize + kElevationPositionsGold[j])] =
                    dc[static_cast<std::size_t>(q * kChannels + kFiveElementRowsGold[e][j] - 1)];
            }
        }
    }
    Comparison result;
    for (std::size_t i = 0; i < out.size(); ++i) {
        appendComplex(result.device, out[i]);
        appendComplex(result.gold, gold[i]);
    }
    return result;
}

Comparison elevationPowerSum()
{
    // Ten elevation rows per hypothesis; only bins 83 to 171 of the sum are written.
    constexpr int kDetections = 2;
    constexpr int kRows = kDetections * kHypotheses;
    constexpr int kElevationRows = 10;
    std::vector<float2> spectrum = randomValues(static_cast<std::size_t>(kRows) * kElevationRows * kAngleFftSize, 51u);
    std::vector<float> sums(static_cast<std::size_t>(kRows) * kAngleFftSize, kUntouched);
    // 89 threads in x, one for each bin from 83 to 171.
    KELVARO_LAUNCH(ElevationSum, dim3(1, 1, kDetections), dim3(89, kHypotheses, 1), cudaStream_t{}, spectrum.data(),
                   sums.data(), kElevationRows);
    cudaDeviceSynchronize();

    Comparison result;
    for (int q = 0; q < kRows; ++q) {
        for (int b = 0; b < kAngleFftSize; ++b) {
            result.device.push_back(sums[static_cast<std::size_t>(q * kAngleFftSize + b)]);
            result.gold.push_back(b >= 83 && b <= 171 ? elevationSumGold(spectrum, q, kElevationRows, b) : kUntouched);
        }
    }
    return result;
}

Comparison mergePeaksHypothesisChoice()
{
    // One detection per rule: a clear winner, ties (the earlier hypothesis stays), no positive
    // product (hypothesis 0), and NaN products (never chosen).
    struct Peaks {
        float az[3];
        float el[3];
    };
    const Peaks peaks[] = {
        {{1.0f, 5.0f, 2.0f}, {1.0f, 1.0f, 1.0f}}, {{2.0f, 2.0f, 1.0f}, {3.0f, 3.0f, 3.0f}},
        {{1.0f, 4.0f, 4.0f}, {1.0f, 1.0f, 1.0f}}, {{-1.0f, 0.0f, -3.0f}, {2.0f, 2.0f, 2.0f}},
        {{NAN, 1.0f, NAN}, {1.0f, 1.0f, 1.0f}},   {{NAN, NAN, NAN}, {1.0f, 1.0f, 1.0f}},
    };
    constexpr int kDetections = 6;
    const int dopplers[kDetections] = {64, 0, 127, 30, 100, 64};
    const int chosen_in[kDetections] = {0, 9, 4, 5, 2, 7};

    // Must be set before the launch, as the expected velocity below is calculated with the same
    // bin size.
    setVelocityBinSize(0.0409f);
    std::vector<float> az_values;
    std::vector<float> el_values;
    std::vector<int> az_indices;
    std::vector<int> el_indices;
    std::vector<detection> detections(kDetections, detection{});
    for (int i = 0; i < kDetections; ++i) {
        for (int h = 0; h < kHypotheses; ++h) {
            az_values.push_back(peaks[i].az[h]);
            el_values.push_back(peaks[i].el[h]);
            // The indices encode where they came from: detection 2, hypothesis 1 has azimuth index
            // 22 and elevation index 121, so the output tells which hypothesis was taken.
            az_indices.push_back(10 * i + h + 1);
            el_indices.push_back(100 + 10 * i + h);
        }
        detections[static_cast<std::size_t>(i)].doppler_idx = dopplers[i];
        detections[static_cast<std::size_t>(i)].range_idx = 7;
    }
    std::vector<int> candidates(static_cast<std::size_t>(kMapRows) * kUnwrapCandidates);
    for (int d = 0; d < kMapRows; ++d) {
        for (int j = 0; j < kUnwrapCandidates; ++j) {
            candidates[static_cast<std::size_t>(d * kUnwrapCandidates + j)] = 128 * (j - 6) + (d - 64);
        }
    }
    std::vector<int> chosen(chosen_in, chosen_in + kDetections);
    // A single block with one thread per detection.
    KELVARO_LAUNCH(MergePeaks, dim3(1, 1, 1), dim3(kDetections, 1, 1), cudaStream_t{}, az_values.data(),
                   az_indices.data(), el_values.data(), el_indices.data(), detections.data(), candidates.data(),
                   chosen.data(), static_cast<unsigned int>(kDetections));
    cudaDeviceSynchronize();

    Comparison result;
    for (int i = 0; i < kDetections; ++i) {
        const detection& d = detections[static_cast<std::size_t>(i)];
        const int h = mergedHypothesisGold(&az_values[static_cast<std::size_t>(3 * i)],
                                           &el_values[static_cast<std::size_t>(3 * i)]);
        // For detection 0 the row is 64, the start 0 and the winner 1, which gives candidate -640.
        // The expected velocity index is then 128 and the velocity -639 * 0.0409, about -26.14.
        const int v = candidates[static_cast<std::size_t>(dopplers[i] * kUnwrapCandidates + chosen_in[i] + h)];
        const int az_idx = 10 * i + h + 1;
        // The range index was set to 7 on input and must come through unchanged. The ground
        // velocity is expected to be a NaN with exactly the bits 0x7FC00000.
        result.device.insert(result.device.end(),
                             {double(d.azimuth_idx), double(d.elevation_idx), double(d.velocity_idx), double(d.azimuth),
                              double(d.velocity), bitsOf(d.ground_velocity), double(d.range_idx)});
        result.gold.insert(result.gold.end(), {double(az_idx), double(100 + 10 * i + h), double(v + 768),
                                               double(azimuthDegreesGold(az_idx)),
                                               double(static_cast<float>(v + 1) * 0.0409f), double(0x7FC00000u), 7.0});
    }
    // The hypotheses the rules above must pick, independent of the reference.
    const int expected[kDetections] = {1, 0, 1, 0, 1, 0};
    for (int i = 0; i < kDetections; ++i) {
        // Recovers the hypothesis from the azimuth index: for detection 2, 22 - 21 = 1.
        result.device.push_back(detections[static_cast<std::size_t>(i)].azimuth_idx - (10 * i + 1));
        result.gold.push_back(expected[i]);
    }
    return result;
}
