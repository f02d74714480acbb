// Strongest bin of every azimuth spectrum and summed elevation row: one 256 x 3 block per
// detection, a max-reduction per hypothesis row in shared memory.

#include "kernels/gpu_kernels.h"

namespace {

constexpr int kPeakBlockThreads = kAngleFftSize * kHypotheses;

// Ties keep the lower bin: an entry is replaced only by a strictly greater value.
__device__ void reduceToPeak(float* sdata, int* sidx, int row_start, int k, unsigned int width)
{
    for (unsigned int s = width / 2; s > 0; s >>= 1) {
        if (static_cast<unsigned int>(k) < s && sdata[row_start + k + s] > sdata[row_start + k]) {
            sdata[row_start + k] = sdata[row_start + k + s];
            sidx[row_start + k] = sidx[row_start + k + s];
        }
        __syncthreads();
    }
}

}  // namespace

__global__ void FindComplexPeak(float2* az_spectrum, float* peak_values, int* peak_indices)
{
    __shared__ float sdata[kPeakBlockThreads];
    __shared__ int sidx[kPeakBlockThreads];

    const int k = blockIdx.x * blockDim.x + threadIdx.x;
    const int h = blockIdx.y * blockDim.y + threadIdx.y;
    const int i = blockIdx.z * blockDim.z + threadIdx.z;
    const int q = i * (gridDim.y * blockDim.y) + h;
    const unsigned int W = gridDim.x * blockDim.x;
    const int row_start = h * kAngleFftSize;

    const float2 v = az_spectrum[q * kAngleFftSize + k];
    sdata[row_start + k] = fmaf(v.x, v.x, v.y * v.y);
    sidx[row_start + k] = k;
    __syncthreads();

    reduceToPeak(sdata, sidx, row_start, k, W);

    if (k == 0) {
        peak_values[q] = sdata[row_start];
        peak_indices[q] = sidx[row_start];
        if (debug_single_detection && debug_index == i) {
            printf("az_peak[%d,%d] = %f (%d)\n", i, h, sdata[row_start], sidx[row_start]);
        }
    }
}

__global__ void FindSimplePeak(float* el_sum, float* peak_values, int* peak_indices)
{
    __shared__ float sdata[kPeakBlockThreads];
    __shared__ int sidx[kPeakBlockThreads];

    const int k = blockIdx.x * blockDim.x + threadIdx.x;
    const int h = blockIdx.y * blockDim.y + threadIdx.y;
    const int i = blockIdx.z * blockDim.z + threadIdx.z;
    const int q = i * (gridDim.y * blockDim.y) + h;
    const unsigned int W = gridDim.x * blockDim.x;
    const int row_start = h * kAngleFftSize;

    sdata[row_start + k] = el_sum[q * kAngleFftSize + k];
    sidx[row_start + k] = k;
    __syncthreads();

    reduceToPeak(sdata, sidx, row_start, k, W);

    if (k == 0) {
        peak_values[q] = sdata[row_start];
        peak_indices[q] = sidx[row_start];
        if (debug_single_detection && debug_index == i) {
            printf("el_peak[%d,%d] = %f (%d)\n", i, h, sdata[row_start], sidx[row_start]);
        }
    }
}
