/*
 * Fits a two-component velocity to the detections of a cluster by least squares. Each detection
 * gives one equation, with the row (-cos a, -sin a) and its measured velocity on the right-hand
 * side. pinv2 builds these rows, forms the 2 x 2 normal matrix on the host, lets cuSOLVER
 * factorise it and multiplies small row-major matrices into a pseudo-inverse. The scratch vectors
 * and the solve buffers are overwritten by each call, so two solves must not share them at the
 * same time.
 */
#include "gpu/sensor_velocity_solve.h"

#include "utils/angle_units.h"
#include "utils/cuda_check.h"

#include <Poco/Format.h>

#include <cfloat>
#include <cmath>

namespace {

std::string statusText(cusolverStatus_t status)
{
    return Poco::format("%s (%d)", std::string(cudaStatusName(status)), static_cast<int>(status));
}

// A cuSOLVER call that failed ends the solve, not the frame.
int solverCallFailed(const char* call, cusolverStatus_t status, Poco::Logger& logger)
{
    logger.error(Poco::format("pinv2: %s failed: %s", std::string(call), statusText(status)));
    return static_cast<int>(status);
}

// A failed destroy is logged only, so it does not change the result the caller already holds.
void releaseHandle(cusolverDnHandle_t handle, Poco::Logger& logger)
{
    const cusolverStatus_t status = cusolverDnDestroy(handle);
    if (status != CUSOLVER_STATUS_SUCCESS) {
        solverCallFailed("cusolverDnDestroy", status, logger);
    }
}

// Cholesky factorisation of the 2 x 2 normal matrix in the first four floats of d_vandermonde, in
// place, on the solve's stream. Returns 0, the status word of the factorisation, or the status of
// a failed cuSOLVER call.
int factorise(const SolveBuffers& b, Poco::Logger& logger)
{
    cudaStream_t* stream = b.stream;
    cusolverDnHandle_t handle = nullptr;
    cusolverStatus_t status = cusolverDnCreate(&handle);
    if (status != CUSOLVER_STATUS_SUCCESS) {
        return solverCallFailed("cusolverDnCreate", status, logger);
    }
    status = cusolverDnSetStream(handle, *stream);
    if (status != CUSOLVER_STATUS_SUCCESS) {
        const int result = solverCallFailed("cusolverDnSetStream", status, logger);
        releaseHandle(handle, logger);
        return result;
    }
    status = cusolverDnSpotrf(handle, CUBLAS_FILL_MODE_LOWER, 2, b.d_vandermonde, 2, b.d_work, b.d_lwork, b.d_info);
    if (status != CUSOLVER_STATUS_SUCCESS) {
        const int result = solverCallFailed("cusolverDnSpotrf", status, logger);
        releaseHandle(handle, logger);
        return result;
    }
    // The factorisation runs asynchronously on the stream; d_info and the factor may be read by
    // the host only after this wait.
    CHECK_CUDA(cudaStreamSynchronize(*stream));
    CHECK_CUDA(cudaDeviceSynchronize());
    const int info = b.d_info[0];
    // Either sign makes pinv2 stop before it uses the factor.
    if (info < 0) {
        logger.error(Poco::format("potrf: %d-th parameter is wrong", -info));
    } else if (info > 0) {
        logger.warning(Poco::format("potrf: leading minor of order %d is not positive definite", info));
    }
    releaseHandle(handle, logger);
    return info;
}

}  // namespace

// Row-major product of an m x k and a k x n matrix. C must not overlap A or B, since its entries
// are written while the inputs are still being read.
int matMul(float* C, const float* A, const float* B, int m, int k, int n)
{
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < n; ++j) {
            float sum = 0.0f;
            for (int l = 0; l < k; ++l) {
                sum += A[i * k + l] * B[l * n + j];
            }
            C[i * n + j] = sum;
        }
    }
    return 0;
}

// All four values are read before the first write, so dst may be src.
int transpose2x2(float* dst, const float* src)
{
    const float s0 = src[0];
    const float s1 = src[1];
    const float s2 = src[2];
    const float s3 = src[3];
    dst[0] = s0;
    dst[1] = s2;
    dst[2] = s1;
    dst[3] = s3;
    return 0;
}

int multiply2x2(float* C, const float* A, const float* B)
{
    return matMul(C, A, B, 2, 2, 2);
}

// Inverts through the determinant: {2, 1, 1, 1} has determinant 1 and gives {1, -1, -1, 2}. On a
// zero determinant dst keeps its contents. dst must not be src, because dst[0] is written before
// src[0] is last read.
int invert2x2(float* dst, const float* src, Poco::Logger& logger)
{
    const float det = src[0] * src[3] - src[1] * src[2];
    if (det == 0.0f) {
        logger.error("matrix determinant is zero - no inverse exists");
        return -1;
    }
    dst[0] = src[3] / det;
    dst[1] = -src[1] / det;
    dst[2] = -src[2] / det;
    dst[3] = src[0] / det;
    return 0;
}

// Returns 0 with vs_x and vs_y set, -1 when the azimuths span too little, or the non-zero result
// of factorise. In the last two cases the metadata is left as it was.
int pinv2(const cluster& c, const detection* detections, const SolveBuffers& buffers, int min_span_deg,
          SolveScratch& scratch, frame_metadata& metadata, Poco::Logger& logger)
{
    const int n = static_cast<int>(c.num_points);
    for (std::vector<float>* v : {&scratch.N, &scratch.Ht, &scratch.H, &scratch.P}) {
        v->assign(2 * static_cast<std::size_t>(n), 0.0f);
    }
    float* N = scratch.N.data();
    float* Ht = scratch.Ht.data();
    float* H = scratch.H.data();
    float* P = scratch.P.data();
    float* b = buffers.d_coeff;

    float smallest = FLT_MAX;
    float largest = -FLT_MAX;
    for (int i = 0; i < n; ++i) {
        const detection& member = detections[c.points[i]];
        smallest = member.azimuth < smallest ? member.azimuth : smallest;
        largest = member.azimuth > largest ? member.azimuth : largest;
        const float a = trigRadians(member.azimuth);
        // With a = 0 the row is (-1, 0), so a solution of (5, 0) corresponds to a measured
        // velocity of -5. Ht holds all cosines and then all sines; H holds the same values in
        // pairs.
        Ht[i] = -std::cos(a);
        Ht[n + i] = -std::sin(a);
        H[2 * i] = Ht[i];
        H[2 * i + 1] = Ht[n + i];
        b[i] = member.velocity;
    }
    // Nearly equal directions fix only one component well. Members at 10 and 14 degrees span 4 and
    // are refused for a minimum of 5. An empty cluster yields minus infinity here and is refused
    // as well.
    if (largest - smallest < static_cast<float>(min_span_deg)) {
        logger.debug("pinv2: azimuth range too small");
        return -1;
    }

    matMul(N, Ht, H, 2, n, 2);
    // cuSOLVER reads matrices by columns, so the row-major matrix is transposed on the way in and
    // its factor on the way out.
    transpose2x2(buffers.d_vandermonde, N);
    const int status = factorise(buffers, logger);
    if (status != 0) {
        return status;
    }

    float L[4] = {};
    float Lt[4] = {};
    float K[4] = {};
    float M[4] = {};
    float T1[4] = {};
    float T2[4] = {};
    float G[4] = {};
    transpose2x2(L, buffers.d_vandermonde);
    // The lower-triangle factorisation leaves the other triangle alone, so this entry still holds
    // a value of the normal matrix.
    L[1] = 0.0f;
    transpose2x2(Lt, L);
    multiply2x2(K, Lt, L);
    // A singular K leaves M zero, and with it the solution (0, 0).
    invert2x2(M, K, logger);
    // With N = L Lt and M the inverse of Lt L, the product L M M Lt equals the inverse of N.
    // Multiplied by Ht it gives the pseudo-inverse P.
    multiply2x2(T1, L, M);
    multiply2x2(T2, T1, M);
    multiply2x2(G, T2, Lt);
    matMul(P, G, Ht, 2, 2, n);
    float x[2] = {};
    matMul(x, P, b, 2, n, 1);
    metadata.vs_x = x[0];
    metadata.vs_y = x[1];
    return 0;
}
