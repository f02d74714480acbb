#include <gtest/gtest.h>

#include <vector>

#include "gpu_api/gpu_api.h"
#include "support/case_name.h"

namespace {

// Writes its linear thread index into its cell, so a missing, repeated or
// misplaced grid thread shows in the output.
__global__ void writeCoordinates(unsigned int* out, unsigned int marker)
{
    unsigned int x = blockIdx.x * blockDim.x + threadIdx.x;
    unsigned int y = blockIdx.y * blockDim.y + threadIdx.y;
    unsigned int z = blockIdx.z * blockDim.z + threadIdx.z;
    unsigned int w = gridDim.x * blockDim.x;
    unsigned int h = gridDim.y * blockDim.y;
    unsigned int i = (z * h + y) * w + x;
    out[i] += i + marker;
}

struct Geometry {
    const char* what;
    dim3 grid;
    dim3 block;
};

class GridCoverageTest : public ::testing::TestWithParam<Geometry> {};

TEST_P(GridCoverageTest, EveryThreadRunsOnceWithItsCoordinates)
{
    const Geometry g = GetParam();
    const unsigned int total = g.grid.x * g.grid.y * g.grid.z * g.block.x * g.block.y * g.block.z;
    unsigned int* out = nullptr;
    ASSERT_EQ(cudaSuccess, cudaMallocManaged(&out, sizeof(unsigned int) * total));

    KELVARO_LAUNCH(writeCoordinates, g.grid, g.block, 0, out, 1);
    ASSERT_EQ(cudaSuccess, cudaGetLastError());

    for (unsigned int i = 0; i < total; ++i) {
        ASSERT_EQ(i + 1, out[i]) << "cell " << i;
    }
    EXPECT_EQ(cudaSuccess, cudaFree(out));
}

INSTANTIATE_TEST_SUITE_P(Shapes, GridCoverageTest,
                         ::testing::Values(Geometry{"one thread", dim3(1), dim3(1)},
                                           Geometry{"chain grid of 32 x 32 blocks", dim3(8, 4, 192), dim3(32, 32)},
                                           Geometry{"grid along z only", dim3(1, 1, 5), dim3(14)},
                                           Geometry{"three dimensions everywhere", dim3(3, 2, 2), dim3(4, 3, 2)}),
                         caseName<Geometry>);

class BadConfigurationTest : public ::testing::TestWithParam<Geometry> {};

TEST_P(BadConfigurationTest, IsReportedAsALaunchErrorAndRunsNothing)
{
    const Geometry g = GetParam();
    unsigned int* out = nullptr;
    ASSERT_EQ(cudaSuccess, cudaMallocManaged(&out, sizeof(unsigned int) * 4096));

    KELVARO_LAUNCH(writeCoordinates, g.grid, g.block, 0, out, 1);

    EXPECT_EQ(cudaErrorInvalidConfiguration, cudaPeekAtLastError());
    EXPECT_EQ(cudaErrorInvalidConfiguration, cudaGetLastError());
    EXPECT_EQ(cudaSuccess, cudaGetLastError());
    EXPECT_EQ(0u, out[0]);
    EXPECT_EQ(cudaSuccess, cudaFree(out));
}

INSTANTIATE_TEST_SUITE_P(Limits, BadConfigurationTest,
                         ::testing::Values(Geometry{"block of 1025 threads", dim3(1), dim3(1025)},
                                           Geometry{"block of 32 x 33 threads", dim3(1), dim3(32, 33)},
                                           Geometry{"block z of 65", dim3(1), dim3(1, 1, 65)},
                                           Geometry{"empty grid", dim3(0), dim3(32)},
                                           Geometry{"grid y of 65536", dim3(1, 65536), dim3(1)}),
                         caseName<Geometry>);

TEST(LaunchStreamTest, ADestroyedStreamIsAnInvalidHandle)
{
    cudaStream_t stream = nullptr;
    ASSERT_EQ(cudaSuccess, cudaStreamCreateWithFlags(&stream, cudaStreamNonBlocking));
    unsigned int* out = nullptr;
    ASSERT_EQ(cudaSuccess, cudaMallocManaged(&out, sizeof(unsigned int) * 32));
    KELVARO_LAUNCH(writeCoordinates, dim3(1), dim3(32), stream, out, 1);
    ASSERT_EQ(cudaSuccess, cudaStreamDestroy(stream));
    KELVARO_LAUNCH(writeCoordinates, dim3(1), dim3(32), stream, out, 1);
    EXPECT_EQ(cudaErrorInvalidResourceHandle, cudaGetLastError());
    EXPECT_EQ(1u, out[0]);
    EXPECT_EQ(cudaSuccess, cudaFree(out));
}

}  // namespace
