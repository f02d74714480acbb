#pragma once
// Least-squares fit of the sensor's velocity to one cluster of static detections. A static point at
// azimuth a seen from a sensor moving with (vs_x, vs_y) has the radial velocity
//   v = -(vs_x cos(a) + vs_y sin(a)),
// so the fit is the pseudo-inverse of the n x 2 design matrix H, row i = (-cos(a_i), -sin(a_i)),
// applied to the radial velocities. The 2 x 2 normal matrix is factorised by cuSOLVER (Cholesky);
// the O(n) products and the 2 x 2 algebra run on the host in single precision.

#include "gpu_api/gpu_api.h"
#include "records/cluster.h"
#include "records/detection.h"
#include "records/frame_metadata.h"

#include <Poco/Logger.h>

#include <vector>

// All matrices are row-major. C (m x n) = A (m x k) B (k x n), each element summed from l = 0 up.
int matMul(float* C, const float* A, const float* B, int m, int k, int n);
// dst may be src.
int transpose2x2(float* dst, const float* src);
// C must differ from A and B.
int multiply2x2(float* C, const float* A, const float* B);
// -1 with "matrix determinant is zero - no inverse exists" logged when src is singular; dst is then
// left as it was.
int invert2x2(float* dst, const float* src, Poco::Logger& logger);

// Host scratch of the solve, kept between frames so that a frame allocates nothing once it has
// seen its largest cluster.
struct SolveScratch {
    std::vector<float> N;
    std::vector<float> Ht;
    std::vector<float> H;
    std::vector<float> P;
};

// The device buffers the solve works in (managed memory) and the stream of its factorisation.
struct SolveBuffers {
    float* d_vandermonde;
    float* d_coeff;
    float* d_work;
    int d_lwork;
    int* d_info;
    cudaStream_t* stream;
};

// Fits (vs_x, vs_y) to the members of `c` and writes them into `metadata`. Returns 0; -1 when the
// members span less than min_span_deg degrees of azimuth (an empty cluster too); the status word of
// the factorisation when it fails; or the cuSOLVER status of a failed handle, stream binding or
// factorisation call. On any failure vs_x and vs_y are left as they were.
int pinv2(const cluster& c, const detection* detections, const SolveBuffers& buffers, int min_span_deg,
          SolveScratch& scratch, frame_metadata& metadata, Poco::Logger& logger);
