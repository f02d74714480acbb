// Raw frame to channel maps, power and channel sum: one thread per cell.

#include "kernels/gpu_kernels.h"

__global__ void FrameToChannels(unsigned int* raw, float2* bank, float* window, float2* calibration)
{
    const unsigned int x = blockIdx.x * blockDim.x + threadIdx.x;
    const unsigned int y = blockIdx.y * blockDim.y + threadIdx.y;
    const unsigned int c = blockIdx.z * blockDim.z + threadIdx.z;
    const unsigned int W = gridDim.x * blockDim.x;
    const unsigned int H = gridDim.y * blockDim.y;

    const unsigned int device_slot = (c / 4) % 4;
    const unsigned int chirp = c / 16;
    const unsigned int receiver = c % 4;
    const unsigned int s =
        4 * (x + kSamplesPerLoop * y + kSamplesPerDevice * device_slot) + kSamplesPerChirp * chirp + receiver;

    const unsigned int sample = raw[s];
    const float I = static_cast<float>(static_cast<short>(sample & 0xFFFFu));
    const float Q = static_cast<float>(static_cast<short>(sample >> 16));
    const float w = window[y * W + x];
    const float2 p = calibration[c];

    const float a = I * w;
    const float b = Q * w;
    bank[c * W * H + y * W + x] = make_float2(fmaf(a, p.x, -(b * p.y)), fmaf(a, p.y, b * p.x));
}

__global__ void SquareLawDetector(float2* spectrum, float* power)
{
    const unsigned int x = blockIdx.x * blockDim.x + threadIdx.x;
    const unsigned int z = blockIdx.z * blockDim.z + threadIdx.z;
    const unsigned int W = gridDim.x * blockDim.x;
    const unsigned int i = ((z * gridDim.y + blockIdx.y) * blockDim.y + threadIdx.y) * W + x;

    const float2 v = spectrum[i];
    power[i] = fmaf(v.x, v.x, v.y * v.y);
}

__global__ void channelSum(float* sum, float* power, unsigned int channels, unsigned int channel_length)
{
    const unsigned int x = blockIdx.x * blockDim.x + threadIdx.x;
    const unsigned int y = blockIdx.y * blockDim.y + threadIdx.y;
    const unsigned int W = gridDim.x * blockDim.x;
    const unsigned int i = y * W + x;

    // Adds onto what the map already holds; the chain clears it between frames.
    float acc = sum[i];
    const unsigned int end = channels * channel_length;
    for (unsigned int k = 0; k < end; k += channel_length) {
        acc = acc + power[i + k];
    }
    sum[i] = logf(acc) * 0.4342945f * 10.0f;
}

__global__ void ChannelComplexScalar(float2* input, float2* output, float2* scalars)
{
    const unsigned int x = blockIdx.x * blockDim.x + threadIdx.x;
    const unsigned int z = blockIdx.z * blockDim.z + threadIdx.z;
    const unsigned int W = gridDim.x * blockDim.x;
    const unsigned int i = ((z * gridDim.y + blockIdx.y) * blockDim.y + threadIdx.y) * W + x;

    output[i] = cuCmulf(input[i], scalars[z]);
}

__global__ void ApplyWindow(float* window, float2* input, float2* output)
{
    const unsigned int x = blockIdx.x * blockDim.x + threadIdx.x;
    const unsigned int y = blockIdx.y * blockDim.y + threadIdx.y;
    const unsigned int z = blockIdx.z * blockDim.z + threadIdx.z;
    const unsigned int W = gridDim.x * blockDim.x;
    const unsigned int H = gridDim.y * blockDim.y;
    const unsigned int i = ((z * gridDim.y + blockIdx.y) * blockDim.y + threadIdx.y) * W + x;
    if (i >= W * H * gridDim.z * blockDim.z) {
        return;
    }
    const float w = window[y * W + x];
    output[i] = make_float2(input[i].x * w, input[i].y * w);
}
