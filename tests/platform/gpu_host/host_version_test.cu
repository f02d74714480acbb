#include <gtest/gtest.h>

#include <gpu_host/fast_paths.h>

#include "gpu_api/gpu_api.h"

namespace {

// The kernel adds 1 to its cell; its host version adds 2, so the cells show which of the two ran
// and that each ran exactly once.
__global__ void addToCell(unsigned int* out)
{
    unsigned int x = blockIdx.x * blockDim.x + threadIdx.x;
    unsigned int y = blockIdx.y * blockDim.y + threadIdx.y;
    unsigned int z = blockIdx.z * blockDim.z + threadIdx.z;
    unsigned int i = (z * gridDim.y * blockDim.y + y) * gridDim.x * blockDim.x + x;
    out[i] += 1;
}

}  // namespace

// Pieces are rows of the grid; launches with more than one thread along a block's z stay with
// the kernel.
template <>
struct gpu_host::HostVersion<&addToCell> {
    static constexpr bool declared = true;
    static bool covers(const dim3&, const dim3& block) { return block.z == 1; }
    static unsigned long long pieces(const dim3& grid, const dim3& block)
    {
        return static_cast<unsigned long long>(grid.y) * block.y * grid.z;
    }
    static void run(const dim3& grid, const dim3& block, unsigned long long first, unsigned long long end,
                    unsigned int* out)
    {
        const unsigned long long width = static_cast<unsigned long long>(grid.x) * block.x;
        for (unsigned long long row = first; row < end; ++row) {
            for (unsigned long long x = 0; x < width; ++x) {
                out[row * width + x] += 2;
            }
        }
    }
};

namespace {

struct DispatchCase {
    const char* name;
    dim3 grid;
    dim3 block;
    bool fastPaths;
    unsigned int expected;  // in every cell
};

class HostVersionDispatch : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(HostVersionDispatch, RunsTheHostVersionOnlyWhereItCoversTheLaunchAndFastPathsAreOn)
{
    const DispatchCase& c = GetParam();
    const unsigned int cells = c.grid.x * c.grid.y * c.grid.z * c.block.x * c.block.y * c.block.z;
    unsigned int* out = nullptr;
    ASSERT_EQ(cudaSuccess, cudaMallocManaged(&out, sizeof(unsigned int) * cells));
    gpu_host::setFastPaths(c.fastPaths);
    KELVARO_LAUNCH(addToCell, c.grid, c.block, 0, out);
    gpu_host::setFastPaths(true);
    ASSERT_EQ(cudaSuccess, cudaGetLastError());
    for (unsigned int i = 0; i < cells; ++i) {
        ASSERT_EQ(c.expected, out[i]) << "cell " << i;
    }
    EXPECT_EQ(cudaSuccess, cudaFree(out));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostVersionDispatch,
    ::testing::Values(DispatchCase{"frame_wide_on_the_fast_paths", dim3(8, 4, 192), dim3(32, 32), true, 2},
                      DispatchCase{"small_grid_on_the_fast_paths", dim3(1, 1, 3), dim3(14, 2), true, 2},
                      DispatchCase{"fast_paths_off", dim3(8, 4, 192), dim3(32, 32), false, 1},
                      DispatchCase{"launch_not_covered", dim3(2, 2, 3), dim3(8, 4, 2), true, 1}),
    [](const ::testing::TestParamInfo<DispatchCase>& info) { return std::string(info.param.name); });

}  // namespace
