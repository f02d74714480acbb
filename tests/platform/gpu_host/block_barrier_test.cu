#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "gpu_api/gpu_api.h"
#include "support/case_name.h"

namespace {

// Tree reduction in shared memory, one partial sum per block: every level
// reads what other threads of the block wrote before the barrier.
__global__ void blockSum(const int* input, int* sums)
{
    __shared__ int partial[1024];
    const unsigned int t = threadIdx.y * blockDim.x + threadIdx.x;
    const unsigned int n = blockDim.x * blockDim.y;
    const unsigned int block = blockIdx.y * gridDim.x + blockIdx.x;
    partial[t] = input[block * n + t];
    __syncthreads();
    for (unsigned int s = n / 2; s > 0; s /= 2) {
        if (t < s) {
            partial[t] += partial[t + s];
        }
        __syncthreads();
    }
    if (t == 0) {
        sums[block] = partial[0];
    }
}

// Threads that leave early no longer hold the others at later barriers.
__global__ void earlyExit(int* out)
{
    __shared__ int value;
    if (threadIdx.x == 0) {
        value = 7;
    }
    __syncthreads();
    if (threadIdx.x % 2 == 1) {
        return;
    }
    __syncthreads();
    out[threadIdx.x] = value + static_cast<int>(threadIdx.x);
}

struct ReductionCase {
    const char* what;
    dim3 grid;
    dim3 block;
};

class BlockSumTest : public ::testing::TestWithParam<ReductionCase> {};

TEST_P(BlockSumTest, EveryBlockSumsItsOwnElements)
{
    const ReductionCase c = GetParam();
    const unsigned int n = c.block.x * c.block.y;
    const unsigned int blocks = c.grid.x * c.grid.y;
    int* input = nullptr;
    int* sums = nullptr;
    ASSERT_EQ(cudaSuccess, cudaMallocManaged(&input, sizeof(int) * n * blocks));
    ASSERT_EQ(cudaSuccess, cudaMallocManaged(&sums, sizeof(int) * blocks));
    for (unsigned int i = 0; i < n * blocks; ++i) {
        input[i] = static_cast<int>((i * 7919u) % 1000u) - 500;
    }

    KELVARO_LAUNCH_COOP(blockSum, c.grid, c.block, 0, input, sums);
    ASSERT_EQ(cudaSuccess, cudaDeviceSynchronize());
    ASSERT_EQ(cudaSuccess, cudaGetLastError());

    for (unsigned int b = 0; b < blocks; ++b) {
        const int expected = std::accumulate(input + b * n, input + (b + 1) * n, 0);
        ASSERT_EQ(expected, sums[b]) << "block " << b;
    }
    EXPECT_EQ(cudaSuccess, cudaFree(input));
    EXPECT_EQ(cudaSuccess, cudaFree(sums));
}

// Many blocks of many threads run on several pool threads at once; a block
// of one thread runs without fibers.
INSTANTIATE_TEST_SUITE_P(Shapes, BlockSumTest,
                         ::testing::Values(ReductionCase{"one thread", dim3(1), dim3(1)},
                                           ReductionCase{"three blocks of two threads", dim3(3), dim3(2)},
                                           ReductionCase{"grid of 64 x 8 blocks", dim3(64, 8), dim3(256)},
                                           ReductionCase{"blocks of 256 x 4 threads", dim3(40), dim3(256, 4)},
                                           ReductionCase{"blocks of 1024 threads", dim3(16), dim3(1024)}),
                         caseName<ReductionCase>);

TEST(BlockBarrierTest, FinishedThreadsDoNotBlockTheRest)
{
    int* out = nullptr;
    ASSERT_EQ(cudaSuccess, cudaMallocManaged(&out, sizeof(int) * 64));
    KELVARO_LAUNCH_COOP(earlyExit, dim3(1), dim3(64), 0, out);
    ASSERT_EQ(cudaSuccess, cudaDeviceSynchronize());
    for (int t = 0; t < 64; ++t) {
        EXPECT_EQ(t % 2 == 0 ? 7 + t : 0, out[t]) << "thread " << t;
    }
    EXPECT_EQ(cudaSuccess, cudaFree(out));
}

TEST(BlockBarrierDeathTest, BarrierInAPlainLaunchIsReported)
{
    int* out = nullptr;
    ASSERT_EQ(cudaSuccess, cudaMallocManaged(&out, sizeof(int) * 64));
    EXPECT_DEATH(KELVARO_LAUNCH(earlyExit, dim3(1), dim3(64), 0, out), "KELVARO_LAUNCH_COOP");
    EXPECT_EQ(cudaSuccess, cudaFree(out));
}

}  // namespace
