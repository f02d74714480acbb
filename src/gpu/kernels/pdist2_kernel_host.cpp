// Host version of pdist2: one row of the distance matrix per piece. A close pair's distance is the
// same bits from either end (only the signs of da and dv differ), so the row of point i alone tells
// how many points lie within the radius of it, and each row adds to its own point's count: no
// atomics, no call per pair.

#include "kernels/gpu_kernels.h"

#include <algorithm>

using gpu_host::HostVersion;

// The count from one row needs thread (j, i) wherever thread (i, j) exists: a square grid. The
// kernel ignores z, so more than one z slice would count every pair again; those stay with it.
bool HostVersion<&pdist2>::covers(const dim3& grid, const dim3& block)
{
    return grid.x * block.x == grid.y * block.y && grid.z * block.z == 1;
}

unsigned long long HostVersion<&pdist2>::pieces(const dim3& grid, const dim3& block)
{
    return static_cast<unsigned long long>(grid.x) * block.x;
}

// `selected` lists distinct detections, as the velocity correction's kept points do.
void HostVersion<&pdist2>::run(const dim3& grid, const dim3& block, unsigned long long first, unsigned long long end,
                               detection* detections, int* selected, unsigned int count, float* inverse_covariance,
                               float* distances)
{
    const unsigned int n = std::min(grid.y * block.y, count);
    const float g00 = inverse_covariance[0];
    const float g01 = inverse_covariance[1];
    const float g10 = inverse_covariance[2];
    const float g11 = inverse_covariance[3];
    const float radius = rvc_eps_dbscan;
    for (unsigned long long piece = first; piece < end; ++piece) {
        const unsigned int i = static_cast<unsigned int>(piece);
        if (i >= count) {
            continue;
        }
        detection& P = detections[selected[i]];
        const float pa = P.azimuth;
        const float pv = P.velocity;
        float* __restrict row = distances + i * count;
        int close = 0;
        for (unsigned int j = 0; j < n; ++j) {
            const detection& Q = detections[selected[j]];
            const float da = pa - Q.azimuth;
            const float dv = pv - Q.velocity;
            const float D = sqrtf(g00 * da * da + (g01 + g10) * da * dv + g11 * dv * dv);
            row[j] = D;
            close += (D < radius && j != i) ? 1 : 0;
        }
        if (i < n) {
            row[i] = 0.0f;
        }
        P.neighbours += close;
    }
}
