// Host versions of the per-cell range-Doppler kernels: the same arithmetic per cell, run a grid row
// at a time with the cell index as a plain loop counter, which the compiler vectorises.

#include "kernels/gpu_kernels.h"

#include <algorithm>
#include <cstddef>

using gpu_host::HostVersion;

namespace {

unsigned int width(const dim3& grid, const dim3& block)
{
    return grid.x * block.x;
}
unsigned int height(const dim3& grid, const dim3& block)
{
    return grid.y * block.y;
}
unsigned long long rows(const dim3& grid, const dim3& block)
{
    return static_cast<unsigned long long>(height(grid, block)) * grid.z * block.z;
}

}  // namespace

bool HostVersion<&FrameToChannels>::covers(const dim3&, const dim3&)
{
    return true;
}

// The four receivers of a sample row share its cache lines, so their rows are neighbouring pieces:
// piece p is receiver p % 4 of row y = (p / 4) % H in channel group p / 4H.
unsigned long long HostVersion<&FrameToChannels>::pieces(const dim3& grid, const dim3& block)
{
    const unsigned long long groups = (static_cast<unsigned long long>(grid.z) * block.z + 3) / 4;
    return groups * 4 * height(grid, block);
}

void HostVersion<&FrameToChannels>::run(const dim3& grid, const dim3& block, unsigned long long first,
                                        unsigned long long end, unsigned int* raw, float2* bank, float* window,
                                        float2* calibration)
{
    const unsigned int W = width(grid, block);
    const unsigned int H = height(grid, block);
    const unsigned int C = grid.z * block.z;
    for (unsigned long long piece = first; piece < end; ++piece) {
        const unsigned int y = static_cast<unsigned int>(piece / 4 % H);
        const unsigned int c = static_cast<unsigned int>(piece / (4ull * H) * 4 + piece % 4);
        if (c >= C) {
            continue;
        }
        const unsigned int device_slot = (c / 4) % 4;
        const unsigned int chirp = c / 16;
        const unsigned int receiver = c % 4;
        const unsigned int* __restrict in =
            raw + (4 * (kSamplesPerLoop * y + kSamplesPerDevice * device_slot) + kSamplesPerChirp * chirp + receiver);
        const float* __restrict w_row = window + y * W;
        float2* __restrict out = bank + (c * W * H + y * W);
        const float2 p = calibration[c];
        for (std::size_t x = 0; x < W; ++x) {
            const unsigned int sample = in[4 * x];
            const float I = static_cast<float>(static_cast<short>(sample & 0xFFFFu));
            const float Q = static_cast<float>(static_cast<short>(sample >> 16));
            const float w = w_row[x];
            const float a = I * w;
            const float b = Q * w;
            out[x] = make_float2(fmaf(a, p.x, -(b * p.y)), fmaf(a, p.y, b * p.x));
        }
    }
}

bool HostVersion<&SquareLawDetector>::covers(const dim3&, const dim3&)
{
    return true;
}
unsigned long long HostVersion<&SquareLawDetector>::pieces(const dim3& grid, const dim3& block)
{
    return rows(grid, block);
}

void HostVersion<&SquareLawDetector>::run(const dim3& grid, const dim3& block, unsigned long long first,
                                          unsigned long long end, float2* spectrum, float* power)
{
    const unsigned int W = width(grid, block);
    const unsigned int H = height(grid, block);
    for (unsigned long long r = first; r < end; ++r) {
        const unsigned int y = static_cast<unsigned int>(r % H);
        const unsigned int z = static_cast<unsigned int>(r / H);
        const unsigned int row = (z * H + y) * W;
        const float2* __restrict in = spectrum + row;
        float* __restrict out = power + row;
        for (std::size_t x = 0; x < W; ++x) {
            const float2 v = in[x];
            out[x] = fmaf(v.x, v.x, v.y * v.y);
        }
    }
}

// With more than one thread along z the kernel's threads race on the same cells; such launches
// stay with the kernel.
bool HostVersion<&channelSum>::covers(const dim3& grid, const dim3& block)
{
    return grid.z * block.z == 1;
}
unsigned long long HostVersion<&channelSum>::pieces(const dim3& grid, const dim3& block)
{
    return rows(grid, block);
}

// Each cell adds its channels in the kernel's order; the loops are exchanged so that a row of
// cells adds one channel at a time.
void HostVersion<&channelSum>::run(const dim3& grid, const dim3& block, unsigned long long first,
                                   unsigned long long end, float* sum, float* power, unsigned int channels,
                                   unsigned int channel_length)
{
    constexpr unsigned int kTile = 256;
    const unsigned int W = width(grid, block);
    const unsigned int H = height(grid, block);
    const unsigned int total = channels * channel_length;
    float acc[kTile];
    for (unsigned long long r = first; r < end; ++r) {
        const unsigned int y = static_cast<unsigned int>(r % H);
        for (unsigned int x0 = 0; x0 < W; x0 += kTile) {
            const std::size_t n = std::min(kTile, W - x0);
            const unsigned int i = y * W + x0;
            for (std::size_t x = 0; x < n; ++x) {
                acc[x] = sum[i + x];
            }
            for (unsigned int k = 0; k < total; k += channel_length) {
                const float* __restrict channel = power + (i + k);
                for (std::size_t x = 0; x < n; ++x) {
                    acc[x] = acc[x] + channel[x];
                }
            }
            for (std::size_t x = 0; x < n; ++x) {
                sum[i + x] = logf(acc[x]) * 0.4342945f * 10.0f;
            }
        }
    }
}
