// Pairwise Mahalanobis distances of the selected detections in (azimuth, velocity), with the
// neighbour counts the clustering uses to find core points.

#include "kernels/gpu_kernels.h"

__global__ void pdist2(detection* detections, int* selected, unsigned int count, float* inverse_covariance,
                       float* distances)
{
    const unsigned int i = blockIdx.x * blockDim.x + threadIdx.x;
    const unsigned int j = blockIdx.y * blockDim.y + threadIdx.y;
    if (i >= count || j >= count) {
        return;
    }
    if (i == j) {
        distances[i * count + i] = 0.0f;
        return;
    }
    detection& P = detections[selected[i]];
    detection& Q = detections[selected[j]];
    const float da = P.azimuth - Q.azimuth;
    const float dv = P.velocity - Q.velocity;
    const float g00 = inverse_covariance[0];
    const float g01 = inverse_covariance[1];
    const float g10 = inverse_covariance[2];
    const float g11 = inverse_covariance[3];
    const float D = sqrtf(g00 * da * da + (g01 + g10) * da * dv + g11 * dv * dv);
    distances[i * count + j] = D;

    // Each close pair is counted once, for both of its points; a NaN distance never counts.
    if (D < rvc_eps_dbscan && j < i) {
        atomicAdd(&P.neighbours, 1);
        atomicAdd(&Q.neighbours, 1);
    }
}
