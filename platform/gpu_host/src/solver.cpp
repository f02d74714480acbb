// Dense cuSOLVER calls over LAPACK. Parameters are checked here, numbered as
// cuSOLVER numbers them (not counting the handle), before LAPACK sees them:
// LAPACK's own check would end the process.
#include <algorithm>
#include "handle_registry.h"
#include "reset.h"
#include "status.h"
#include "streams.h"

extern "C" {
// Fortran calling convention: every argument goes by pointer, and the length of each character
// argument follows by value at the end of the list.
void spotrf_(const char* uplo, const int* n, float* a, const int* lda, int* info, std::size_t uploLength);
void sgeqrf_(const int* m, const int* n, float* a, const int* lda, float* tau, float* work, const int* lwork,
             int* info);
void sormqr_(const char* side, const char* trans, const int* m, const int* n, const int* k, const float* a,
             const int* lda, const float* tau, float* c, const int* ldc, float* work, const int* lwork, int* info,
             std::size_t sideLength, std::size_t transLength);
}

// What a solver handle points to. The stream is kept for the caller; the factorisation runs on the
// calling thread whatever its value.
struct cusolverDnContext {
    cudaStream_t stream;
};

using namespace gpu_host::detail;

namespace {

// The live solver handles. Calls that take a handle look it up here first, so a stale or foreign
// pointer is refused before it is dereferenced.
HandleRegistry<cusolverDnContext> handles;

bool isLiveHandle(cusolverDnHandle_t handle)
{
    return handles.contains(handle);
}

// LAPACK reports the best workspace length as a float in the first workspace element. The floor of
// 1 keeps the length valid for empty problems: 0.0 gives 1, 1024.0 gives 1024.
int workspaceFromQuery(float query)
{
    return std::max(1, static_cast<int>(query));
}

}  // namespace

namespace gpu_host::detail {
void destroyAllSolverHandles()
{
    handles.clear();
}
}  // namespace gpu_host::detail

// A new handle starts with a null stream, which is the default stream.
cusolverStatus_t cusolverDnCreate(cusolverDnHandle_t* handle)
{
    if (cusolverStatus_t injected = injectedSolverStatus("cusolverDnCreate")) {
        return injected;
    }
    if (handle == nullptr) {
        return CUSOLVER_STATUS_INVALID_VALUE;
    }
    *handle = handles.create(nullptr);
    return CUSOLVER_STATUS_SUCCESS;
}

cusolverStatus_t cusolverDnDestroy(cusolverDnHandle_t handle)
{
    if (cusolverStatus_t injected = injectedSolverStatus("cusolverDnDestroy")) {
        return injected;
    }
    // Fails for a handle the registry does not hold, so destroying the same handle twice reports
    // CUSOLVER_STATUS_NOT_INITIALIZED.
    if (!handles.destroy(handle)) {
        return CUSOLVER_STATUS_NOT_INITIALIZED;
    }
    return CUSOLVER_STATUS_SUCCESS;
}

cusolverStatus_t cusolverDnSetStream(cusolverDnHandle_t handle, cudaStream_t streamId)
{
    if (cusolverStatus_t injected = injectedSolverStatus("cusolverDnSetStream")) {
        return injected;
    }
    if (!isLiveHandle(handle)) {
        return CUSOLVER_STATUS_NOT_INITIALIZED;
    }
    if (!isValidStream(streamId)) {
        return CUSOLVER_STATUS_INVALID_VALUE;
    }
    handle->stream = streamId;
    return CUSOLVER_STATUS_SUCCESS;
}

cusolverStatus_t cusolverDnSpotrf_bufferSize(cusolverDnHandle_t handle, cublasFillMode_t uplo, int n, float* A, int lda,
                                             int* Lwork)
{
    if (cusolverStatus_t injected = injectedSolverStatus("cusolverDnSpotrf_bufferSize")) {
        return injected;
    }
    if (!isLiveHandle(handle)) {
        return CUSOLVER_STATUS_NOT_INITIALIZED;
    }
    // LAPACK wants a leading dimension of at least 1 even for an empty matrix, hence max(1, n). A
    // may be null only when n is 0.
    if ((uplo != CUBLAS_FILL_MODE_LOWER && uplo != CUBLAS_FILL_MODE_UPPER) || n < 0 || lda < std::max(1, n) ||
        Lwork == nullptr || (n > 0 && A == nullptr)) {
        return CUSOLVER_STATUS_INVALID_VALUE;
    }
    // LAPACK's factorisation works in place without a workspace.
    *Lwork = 0;
    return CUSOLVER_STATUS_SUCCESS;
}

cusolverStatus_t cusolverDnSpotrf(cusolverDnHandle_t handle, cublasFillMode_t uplo, int n, float* A, int lda,
                                  float* Workspace, int Lwork, int* devInfo)
{
    (void)Workspace;
    (void)Lwork;
    if (cusolverStatus_t injected = injectedSolverStatus("cusolverDnSpotrf")) {
        return injected;
    }
    if (!isLiveHandle(handle)) {
        return CUSOLVER_STATUS_NOT_INITIALIZED;
    }
    // Must come before the parameter checks, because they report their result through devInfo.
    if (devInfo == nullptr) {
        return CUSOLVER_STATUS_INVALID_VALUE;
    }
    // Holds the position of the first wrong parameter, with uplo as 1, n as 2, A as 3 and lda as
    // 4. For n = 4 and lda = 3 the caller gets *devInfo = -4 along with
    // CUSOLVER_STATUS_INVALID_VALUE.
    int wrongParameter = 0;
    if (uplo != CUBLAS_FILL_MODE_LOWER && uplo != CUBLAS_FILL_MODE_UPPER) {
        wrongParameter = 1;
    } else if (n < 0) {
        wrongParameter = 2;
    } else if (n > 0 && A == nullptr) {
        wrongParameter = 3;
    } else if (lda < std::max(1, n)) {
        wrongParameter = 4;
    }
    if (wrongParameter != 0) {
        *devInfo = -wrongParameter;
        return CUSOLVER_STATUS_INVALID_VALUE;
    }
    const char fill = uplo == CUBLAS_FILL_MODE_LOWER ? 'L' : 'U';
    int info = 0;
    // An empty matrix needs no factorisation; info stays 0 and A, which may be null here, is not
    // passed on.
    if (n > 0) {
        spotrf_(&fill, &n, A, &lda, &info, 1);
    }
    *devInfo = info;
    // Success means only that the factorisation ran. If the matrix is not positive definite,
    // LAPACK sets info to the order of the failing leading minor, so callers must read *devInfo
    // too.
    return CUSOLVER_STATUS_SUCCESS;
}

cusolverStatus_t cusolverDnSgeqrf_bufferSize(cusolverDnHandle_t handle, int m, int n, float* A, int lda, int* lwork)
{
    if (cusolverStatus_t injected = injectedSolverStatus("cusolverDnSgeqrf_bufferSize")) {
        return injected;
    }
    if (!isLiveHandle(handle)) {
        return CUSOLVER_STATUS_NOT_INITIALIZED;
    }
    // A is not checked for null, since the size query below does not touch the matrix.
    if (m < 0 || n < 0 || lda < std::max(1, m) || lwork == nullptr) {
        return CUSOLVER_STATUS_INVALID_VALUE;
    }
    float query = 0.0f;
    // A workspace length of -1 asks LAPACK for the best size only. It writes that size to the
    // first workspace element, so a single float is enough and tau can be null.
    int queryLength = -1;
    int info = 0;
    sgeqrf_(&m, &n, A, &lda, nullptr, &query, &queryLength, &info);
    *lwork = workspaceFromQuery(query);
    return CUSOLVER_STATUS_SUCCESS;
}

cusolverStatus_t cusolverDnSormqr_bufferSize(cusolverDnHandle_t handle, cublasSideMode_t side, cublasOperation_t trans,
                                             int m, int n, int k, const float* A, int lda, const float* tau,
                                             const float* C, int ldc, int* lwork)
{
    if (cusolverStatus_t injected = injectedSolverStatus("cusolverDnSormqr_bufferSize")) {
        return injected;
    }
    if (!isLiveHandle(handle)) {
        return CUSOLVER_STATUS_NOT_INITIALIZED;
    }
    bool left = side == CUBLAS_SIDE_LEFT;
    // The reflectors form a square matrix of order m when applied from the left and n from the
    // right. That order limits k and lda, while ldc follows the rows of C. From the right with m =
    // 10 and n = 4, k may be at most 4, lda must be at least 4 and ldc at least 10.
    int reflectorRows = left ? m : n;
    if ((side != CUBLAS_SIDE_LEFT && side != CUBLAS_SIDE_RIGHT) || (trans != CUBLAS_OP_N && trans != CUBLAS_OP_T) ||
        m < 0 || n < 0 || k < 0 || k > reflectorRows || lda < std::max(1, reflectorRows) || ldc < std::max(1, m) ||
        lwork == nullptr) {
        return CUSOLVER_STATUS_INVALID_VALUE;
    }
    const char sideChar = left ? 'L' : 'R';
    // The check above admits only CUBLAS_OP_N and CUBLAS_OP_T, so anything but N is T here.
    const char transChar = trans == CUBLAS_OP_N ? 'N' : 'T';
    float query = 0.0f;
    int queryLength = -1;
    int info = 0;
    // The const_cast fits LAPACK's prototype, where C is an output; a size query does not write to
    // it. The final 1, 1 are the lengths of side and trans.
    sormqr_(&sideChar, &transChar, &m, &n, &k, A, &lda, tau, const_cast<float*>(C), &ldc, &query, &queryLength, &info,
            1, 1);
    *lwork = workspaceFromQuery(query);
    return CUSOLVER_STATUS_SUCCESS;
}
