#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "gpu_api/gpu_api.h"

namespace {

// Every thread whose value passes appends its index to a list through an
// atomic counter, as a detector appends hits: each slot is taken once.
__global__ void appendMatches(const int* values, unsigned int* count, int* list, unsigned int n)
{
    unsigned int i =
        (blockIdx.y * gridDim.x + blockIdx.x) * blockDim.x * blockDim.y + threadIdx.y * blockDim.x + threadIdx.x;
    if (i < n && values[i] % 3 == 0) {
        unsigned int slot = atomicAdd(count, 1u);
        list[slot] = static_cast<int>(i);
    }
}

__global__ void mixedAtomics(float* fsum, int* imax, int* imin, unsigned int* wrap, int* cas)
{
    int t = static_cast<int>(blockIdx.x * blockDim.x + threadIdx.x);
    atomicAdd(fsum, 0.5f);
    atomicMax(imax, t);
    atomicMin(imin, -t);
    atomicInc(wrap, 9u);
    atomicCAS(cas, 0, t + 1);
}

TEST(AtomicsTest, CounterGivesEveryMatchItsOwnSlot)
{
    const unsigned int n = 192u * 32768u / 8u;
    int* values = nullptr;
    int* list = nullptr;
    unsigned int* count = nullptr;
    ASSERT_EQ(cudaSuccess, cudaMallocManaged(&values, sizeof(int) * n));
    ASSERT_EQ(cudaSuccess, cudaMallocManaged(&list, sizeof(int) * n));
    ASSERT_EQ(cudaSuccess, cudaMallocManaged(&count, sizeof(unsigned int)));
    for (unsigned int i = 0; i < n; ++i) {
        values[i] = static_cast<int>(i);
    }

    KELVARO_LAUNCH(appendMatches, dim3(8, n / (8 * 1024)), dim3(32, 32), 0, values, count, list, n);
    ASSERT_EQ(cudaSuccess, cudaDeviceSynchronize());

    const unsigned int expected = (n + 2) / 3;
    ASSERT_EQ(expected, *count);
    std::vector<int> found(list, list + expected);
    std::sort(found.begin(), found.end());
    for (unsigned int k = 0; k < expected; ++k) {
        ASSERT_EQ(static_cast<int>(3 * k), found[k]);
    }
    EXPECT_EQ(cudaSuccess, cudaFree(values));
    EXPECT_EQ(cudaSuccess, cudaFree(list));
    EXPECT_EQ(cudaSuccess, cudaFree(count));
}

TEST(AtomicsTest, ReadModifyWriteOperationsAgreeWithTheirDefinitions)
{
    float* fsum = nullptr;
    int* ints = nullptr;
    unsigned int* wrap = nullptr;
    ASSERT_EQ(cudaSuccess, cudaMallocManaged(&fsum, sizeof(float)));
    ASSERT_EQ(cudaSuccess, cudaMallocManaged(&ints, 3 * sizeof(int)));
    ASSERT_EQ(cudaSuccess, cudaMallocManaged(&wrap, sizeof(unsigned int)));
    const int threads = 64 * 1024;

    KELVARO_LAUNCH(mixedAtomics, dim3(64), dim3(1024), 0, fsum, &ints[0], &ints[1], wrap, &ints[2]);
    ASSERT_EQ(cudaSuccess, cudaDeviceSynchronize());

    EXPECT_EQ(threads * 0.5f, *fsum);  // halves add exactly in any order
    EXPECT_EQ(threads - 1, ints[0]);
    EXPECT_EQ(-(threads - 1), ints[1]);
    EXPECT_EQ(static_cast<unsigned int>(threads % 10), *wrap);  // counts 0..9 and wraps
    EXPECT_GE(ints[2], 1);                                      // exactly one thread swapped in its index + 1
    EXPECT_LE(ints[2], threads);
    EXPECT_EQ(cudaSuccess, cudaFree(fsum));
    EXPECT_EQ(cudaSuccess, cudaFree(ints));
    EXPECT_EQ(cudaSuccess, cudaFree(wrap));
}

}  // namespace
