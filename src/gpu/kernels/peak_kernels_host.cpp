// Host versions of the peak searches: each block's rows reduced one after another with the
// kernel's tree (halving strides, ties keep the lower bin), without a fiber per thread.

#include "kernels/gpu_kernels.h"

#include <cstdio>

using gpu_host::HostVersion;

namespace {

constexpr unsigned int kPeakRows = kHypotheses;

// One block per detection along z, a row of at most kAngleFftSize bins per hypothesis.
bool coversPeakLaunch(const dim3& grid, const dim3& block)
{
    // The upper bounds keep a launch inside the fixed buffers of Row; with block.z at 1, the z
    // index of the grid alone names the detection.
    return grid.x == 1 && grid.y == 1 && block.z == 1 && block.x <= kAngleFftSize && block.y <= kPeakRows;
}

// Scratch copy of one row: the reduction overwrites it, so the input stays as it was, and index
// carries each value's original bin along.
struct Row {
    float value[kAngleFftSize];
    int index[kAngleFftSize];
};

void reduceToPeak(Row& row, unsigned int width)
{
    // A width of 256 takes strides 128, 64 and so on down to 1 and leaves the winner in slot 0.
    // The width must be a power of two for every bin to take part.
    for (unsigned int s = width / 2; s > 0; s >>= 1) {
        for (unsigned int k = 0; k < s; ++k) {
            // A tie keeps the lower slot, which an earlier stride may have filled from a higher
            // bin: the values 0, 5, 5, 0 end with bin 2.
            if (row.value[k + s] > row.value[k]) {
                row.value[k] = row.value[k + s];
                row.index[k] = row.index[k + s];
            }
        }
    }
}

template <class Load>
void findPeaks(const dim3& block, unsigned long long first, unsigned long long end, float* peak_values,
               int* peak_indices, const char* label, Load load)
{
    Row row;
    for (unsigned long long b = first; b < end; ++b) {
        const int i = static_cast<int>(b);
        for (int h = 0; h < static_cast<int>(block.y); ++h) {
            // Rows lie kAngleFftSize apart even when block.x is smaller: with three hypotheses,
            // detection 2 and h 1 give row 7, which starts at element 1792.
            const int q = i * static_cast<int>(block.y) + h;
            for (int k = 0; k < static_cast<int>(block.x); ++k) {
                row.value[k] = load(q * kAngleFftSize + k);
                row.index[k] = k;
            }
            reduceToPeak(row, block.x);
            peak_values[q] = row.value[0];
            peak_indices[q] = row.index[0];
            if (debug_single_detection && debug_index == i) {
                printf("%s[%d,%d] = %f (%d)\n", label, i, h, row.value[0], row.index[0]);
            }
        }
    }
}

}  // namespace

bool HostVersion<&FindComplexPeak>::covers(const dim3& grid, const dim3& block)
{
    return coversPeakLaunch(grid, block);
}
unsigned long long HostVersion<&FindComplexPeak>::pieces(const dim3& grid, const dim3&)
{
    return grid.z;
}

void HostVersion<&FindComplexPeak>::run(const dim3&, const dim3& block, unsigned long long first,
                                        unsigned long long end, float2* az_spectrum, float* peak_values,
                                        int* peak_indices)
{
    findPeaks(block, first, end, peak_values, peak_indices, "az_peak", [&](int n) {
        const float2 v = az_spectrum[n];
        // The squared magnitude ranks bins as the magnitude would, without a root. Replacing the
        // fused multiply-add by separate operations could change the last bit.
        return fmaf(v.x, v.x, v.y * v.y);
    });
}

bool HostVersion<&FindSimplePeak>::covers(const dim3& grid, const dim3& block)
{
    return coversPeakLaunch(grid, block);
}
unsigned long long HostVersion<&FindSimplePeak>::pieces(const dim3& grid, const dim3&)
{
    return grid.z;
}

void HostVersion<&FindSimplePeak>::run(const dim3&, const dim3& block, unsigned long long first, unsigned long long end,
                                       float* el_sum, float* peak_values, int* peak_indices)
{
    findPeaks(block, first, end, peak_values, peak_indices, "el_peak", [&](int n) { return el_sum[n]; });
}
