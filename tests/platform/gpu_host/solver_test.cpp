/*
 * Checks a CPU-hosted implementation of the cuSOLVER dense calls: Cholesky factorization of 2x2
 * matrices, and the workspace queries for QR. The fixture makes a handle bound to its own stream,
 * plus managed buffers that the test code reads and writes directly. The order in SetUp matters:
 * the workspace length comes from the query, so the query must run before the work buffer is
 * allocated. Each fixture test then loads a matrix, factors it in place and reads the outcome from
 * the status, from info and from the matrix itself. The workspace test stands alone and uses a
 * handle of its own.
 */
#include <gtest/gtest.h>

#include "gpu_api/gpu_api.h"

namespace {

class PotrfTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(CUSOLVER_STATUS_SUCCESS, cusolverDnCreate(&handle));
        ASSERT_EQ(cudaSuccess, cudaStreamCreateWithFlags(&stream, cudaStreamNonBlocking));
        ASSERT_EQ(CUSOLVER_STATUS_SUCCESS, cusolverDnSetStream(handle, stream));
        ASSERT_EQ(cudaSuccess, cudaMallocManaged(&matrix, 4 * sizeof(float)));
        ASSERT_EQ(cudaSuccess, cudaMallocManaged(&info, sizeof(int)));
        ASSERT_EQ(CUSOLVER_STATUS_SUCCESS,
                  cusolverDnSpotrf_bufferSize(handle, CUBLAS_FILL_MODE_LOWER, 2, matrix, 2, &lwork));
        ASSERT_GE(lwork, 0);
        // The extra element keeps the request above zero bytes when the query answers 0, which the
        // check above allows.
        ASSERT_EQ(cudaSuccess, cudaMallocManaged(&work, (lwork + 1) * sizeof(float)));
        *info = 12345;
    }
    void TearDown() override
    {
        EXPECT_EQ(CUSOLVER_STATUS_SUCCESS, cusolverDnDestroy(handle));
        EXPECT_EQ(cudaSuccess, cudaStreamDestroy(stream));
        EXPECT_EQ(cudaSuccess, cudaFree(matrix));
        EXPECT_EQ(cudaSuccess, cudaFree(info));
        EXPECT_EQ(cudaSuccess, cudaFree(work));
    }
    void load(float a00, float a01, float a10, float a11)
    {
        // column-major, as cuSOLVER reads it
        matrix[0] = a00;
        matrix[1] = a10;
        matrix[2] = a01;
        matrix[3] = a11;
    }

    cusolverDnHandle_t handle = nullptr;
    cudaStream_t stream = nullptr;
    float* matrix = nullptr;
    float* work = nullptr;
    // SetUp fills it with 12345, so a 0 found after a factorization must have been written by the
    // call.
    int* info = nullptr;
    int lwork = 0;
};

TEST_F(PotrfTest, FactorsAPositiveDefiniteMatrixAndKeepsTheUpperEntry)
{
    load(4.0f, 2.0f, 2.0f, 5.0f);  // L = [2 0; 1 2]
    ASSERT_EQ(CUSOLVER_STATUS_SUCCESS,
              cusolverDnSpotrf(handle, CUBLAS_FILL_MODE_LOWER, 2, matrix, 2, work, lwork, info));
    // The factorization is queued on the stream and may still be running when the call returns, so
    // the results are read only after this wait.
    ASSERT_EQ(cudaSuccess, cudaStreamSynchronize(stream));
    EXPECT_EQ(0, *info);
    EXPECT_FLOAT_EQ(2.0f, matrix[0]);
    // Column-major index 1 is row 1, column 0: 2 / 2 = 1. The last pivot is then sqrt(5 - 1 * 1) =
    // 2.
    EXPECT_FLOAT_EQ(1.0f, matrix[1]);
    EXPECT_FLOAT_EQ(2.0f, matrix[2]);  // above the diagonal: input left as it was
    EXPECT_FLOAT_EQ(2.0f, matrix[3]);
}

TEST_F(PotrfTest, ReportsTheLeadingMinorThatIsNotPositiveDefinite)
{
    struct Case {
        float a00, a01, a10, a11;
        int minor;
    };
    // In the first case the pivot 1 passes, but the second is 1 - 2 * 2 = -3, so minor 2 is
    // reported. The other two fail at the first pivot, with -1 and 0: zero is not positive either.
    for (const Case& c :
         {Case{1.0f, 2.0f, 2.0f, 1.0f, 2}, Case{-1.0f, 0.0f, 0.0f, 1.0f, 1}, Case{0.0f, 0.0f, 0.0f, 0.0f, 1}}) {
        load(c.a00, c.a01, c.a10, c.a11);
        ASSERT_EQ(CUSOLVER_STATUS_SUCCESS,
                  cusolverDnSpotrf(handle, CUBLAS_FILL_MODE_LOWER, 2, matrix, 2, work, lwork, info));
        EXPECT_EQ(c.minor, *info) << c.a00 << " " << c.a01 << " " << c.a11;
    }
}

TEST_F(PotrfTest, NamesTheWrongParameterWithoutTouchingTheMatrix)
{
    load(4.0f, 2.0f, 2.0f, 5.0f);
    EXPECT_EQ(CUSOLVER_STATUS_INVALID_VALUE,
              cusolverDnSpotrf(handle, CUBLAS_FILL_MODE_LOWER, 2, matrix, 1, work, lwork, info));
    // A negative info gives the position of the bad argument, not counting the handle: the leading
    // dimension 1, smaller than n = 2, is the fourth, and n is the second.
    EXPECT_EQ(-4, *info);
    EXPECT_EQ(CUSOLVER_STATUS_INVALID_VALUE,
              cusolverDnSpotrf(handle, CUBLAS_FILL_MODE_LOWER, -1, matrix, 2, work, lwork, info));
    EXPECT_EQ(-2, *info);
    EXPECT_EQ(4.0f, matrix[0]);
}

TEST(SolverWorkspaceTest, QueriesGiveUsableLengthsAndRejectBadShapes)
{
    cusolverDnHandle_t handle;
    ASSERT_EQ(CUSOLVER_STATUS_SUCCESS, cusolverDnCreate(&handle));
    const int rows = 4092;
    std::vector<float> a(rows * 3);
    std::vector<float> tau(3);
    std::vector<float> c(rows);
    int geqrf = 0;
    int ormqr = 0;
    ASSERT_EQ(CUSOLVER_STATUS_SUCCESS, cusolverDnSgeqrf_bufferSize(handle, rows, 3, a.data(), rows, &geqrf));
    // C has rows x 1 elements and is multiplied from the left by the 3 reflectors held in a, so
    // its leading dimension is rows too.
    ASSERT_EQ(CUSOLVER_STATUS_SUCCESS, cusolverDnSormqr_bufferSize(handle, CUBLAS_SIDE_LEFT, CUBLAS_OP_T, rows, 1, 3,
                                                                   a.data(), rows, tau.data(), c.data(), rows, &ormqr));
    EXPECT_GE(geqrf, 3);
    EXPECT_GE(ormqr, 1);
    // A leading dimension of 2 cannot hold a column of 4092 rows.
    EXPECT_EQ(CUSOLVER_STATUS_INVALID_VALUE, cusolverDnSgeqrf_bufferSize(handle, rows, 3, a.data(), 2, &geqrf));
    EXPECT_EQ(CUSOLVER_STATUS_SUCCESS, cusolverDnDestroy(handle));
    EXPECT_EQ(CUSOLVER_STATUS_NOT_INITIALIZED, cusolverDnDestroy(handle));
}

}  // namespace
