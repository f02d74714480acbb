/*
 * Runs the map kernels on generated or hand-set input and returns the device results beside the
 * host reference, value by value in the same order. Each case fills host vectors, launches with
 * one grid layer per channel or a single layer for the sum, synchronizes, and only then reads the
 * output. Inputs come from fixed seeds, so a mismatch can be repeated.
 */
#include "kernel_cases.h"
#include "kernels/gpu_kernels.h"
#include "pseudo_random.h"
#include "remap_gold.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr std::size_t kRawSamples = 4 * 1572864;
// Blocks of 32 x 32 threads in a grid of 8 x 4 give 256 x 128 threads, one for each cell of a map.
const dim3 kBlock(32, 32, 1);
const dim3 kMapGrid(8, 4, 1);

// Both sides grow by x and then y in one call, which keeps the two lists equally long and aligned.
void append(Comparison& result, float2 device, float2 gold)
{
    result.device.insert(result.device.end(), {double(device.x), double(device.y)});
    result.gold.insert(result.gold.end(), {double(gold.x), double(gold.y)});
}

}  // namespace

Comparison frameToChannelsWindowedAndCalibrated()
{
    // Channels 0 to 17 reach every device slot and two chirps; random samples, window and
    // calibration, so a wrong index, sign or product order shows in some cell.
    constexpr unsigned int kChannelsRun = 18;
    // One generator feeds the samples, the window and the calibration in turn, so changing the
    // order or number of draws changes all later values.
    PseudoRandom random(3u);
    std::vector<uint32_t> raw(kRawSamples);
    for (uint32_t& sample : raw) {
        sample = random.next();
    }
    std::vector<float> window(kMapCells);
    for (float& w : window) {
        w = random.uniform(0.0f, 1.0f);
    }
    std::vector<float2> calibration(kChannels);
    for (float2& p : calibration) {
        p = float2{random.uniform(-2.0f, 2.0f), random.uniform(-2.0f, 2.0f)};
    }
    std::vector<float2> bank(static_cast<std::size_t>(kChannelsRun) * kMapCells);
    KELVARO_LAUNCH(FrameToChannels, dim3(8, 4, kChannelsRun), kBlock, cudaStream_t{}, raw.data(), bank.data(),
                   window.data(), calibration.data());
    cudaDeviceSynchronize();

    Comparison result;
    for (unsigned int c = 0; c < kChannelsRun; ++c) {
        for (unsigned int y = 0; y < kMapRows; ++y) {
            for (unsigned int x = 0; x < kMapCols; ++x) {
                append(result, bank[static_cast<std::size_t>(c) * kMapCells + y * kMapCols + x],
                       frameToChannelsGold(raw, window, calibration, c, y, x));
            }
        }
    }
    return result;
}

Comparison frameToChannelsSampleHalves()
{
    // Channel 17 is chirp 1, device slot 0, receiver 1: its cell (5, 3) reads sample
    // 4 (5 + 3072 x 3) + 1024 + 1. 0x8000FFFF holds I = -1 in the low half and Q = -32768 in the high.
    std::vector<uint32_t> raw(kRawSamples, 0u);
    // The index works out as 4 x 9221 + 1025 = 37909.
    raw[4 * (5 + 3072 * 3) + 1024 + 1] = 0x8000FFFFu;
    std::vector<float> window(kMapCells, 1.0f);
    std::vector<float2> calibration(kChannels, float2{1.0f, 0.0f});
    // The fill of 7 tells a cell the kernel never wrote from one it computed as 0.
    std::vector<float2> bank(18 * static_cast<std::size_t>(kMapCells), float2{7.0f, 7.0f});
    KELVARO_LAUNCH(FrameToChannels, dim3(8, 4, 18), kBlock, cudaStream_t{}, raw.data(), bank.data(), window.data(),
                   calibration.data());
    cudaDeviceSynchronize();

    Comparison result;
    // A window of 1 and a calibration of 1 + 0i leave the sample unchanged, so the two signed
    // halves must come out as they are.
    append(result, bank[17 * static_cast<std::size_t>(kMapCells) + 3 * kMapCols + 5], float2{-1.0f, -32768.0f});
    // Channel 16 is receiver 0 of the same chirp and slot. It reads the sample just before, 37908,
    // which is 0, so the set value must not show up here.
    append(result, bank[16 * static_cast<std::size_t>(kMapCells) + 3 * kMapCols + 5], float2{0.0f, 0.0f});
    return result;
}

Comparison squareLawThreeChannels()
{
    constexpr unsigned int kChannelsRun = 3;
    PseudoRandom random(5u);
    std::vector<float2> spectrum(static_cast<std::size_t>(kChannelsRun) * kMapCells);
    for (float2& v : spectrum) {
        v = float2{random.uniform(-1e3f, 1e3f), random.uniform(-1e3f, 1e3f)};
    }
    // A squared magnitude cannot be negative, so a cell left at -1 was not written.
    std::vector<float> power(spectrum.size(), -1.0f);
    KELVARO_LAUNCH(SquareLawDetector, dim3(8, 4, kChannelsRun), kBlock, cudaStream_t{}, spectrum.data(), power.data());
    cudaDeviceSynchronize();

    Comparison result;
    for (std::size_t i = 0; i < spectrum.size(); ++i) {
        result.device.push_back(power[i]);
        result.gold.push_back(squareLawGold(spectrum[i]));
    }
    return result;
}

Comparison channelSumOntoTheInitialMap()
{
    // Five channels added onto a map that already holds values; a cell whose sum stays 0 gives
    // minus infinity.
    constexpr unsigned int kChannelsRun = 5;
    PseudoRandom random(9u);
    std::vector<float> power(static_cast<std::size_t>(kChannelsRun) * kMapCells);
    for (float& p : power) {
        p = random.uniform(0.0f, 1e6f);
    }
    std::vector<float> sum(kMapCells);
    for (float& s : sum) {
        s = random.uniform(0.0f, 10.0f);
    }
    constexpr unsigned int kSilentCell = 1000;
    // The start value and all five powers must be 0 here, because any positive one would make the
    // logarithm finite.
    sum[kSilentCell] = 0.0f;
    for (unsigned int k = 0; k < kChannelsRun; ++k) {
        power[static_cast<std::size_t>(k) * kMapCells + kSilentCell] = 0.0f;
    }
    // The kernel replaces the sums in place, so the reference needs the values from before the
    // launch.
    const std::vector<float> initial = sum;
    KELVARO_LAUNCH(channelSum, kMapGrid, kBlock, cudaStream_t{}, sum.data(), power.data(), kChannelsRun,
                   static_cast<unsigned int>(kMapCells));
    cudaDeviceSynchronize();

    Comparison result;
    for (unsigned int i = 0; i < static_cast<unsigned int>(kMapCells); ++i) {
        result.device.push_back(sum[i]);
        result.gold.push_back(channelSumGold(initial[i], power, kChannelsRun, i));
    }
    // The silent cell is compared once more with a literal minus infinity, so that this result
    // does not rest on the reference function alone.
    result.device.push_back(sum[kSilentCell]);
    result.gold.push_back(-INFINITY);
    return result;
}
