/*
 * Checks that a chosen GPU library call can be made to fail with a chosen status, armed either by
 * failCall or by a --gpu-host-fail=function:call:status argument. The tests arm a failure, make
 * the call and compare its status, and several then repeat the call to see it succeed. Armed
 * failures outlive the test that set them, so both fixtures clear them in TearDown.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gpu_api/gpu_api.h"
#include "gpu_host/failure_arguments.h"
#include "gpu_host/failure_injection.h"
#include "support/case_name.h"

namespace {

// Makes a launch observable: the cell turns to 1 only if the kernel body ran.
__global__ void markCell(int* cell)
{
    *cell = 1;
}

class FailureInjectionTest : public ::testing::Test {
protected:
    // Runs even when an ASSERT ends the test early. Reading the last error also resets it, so
    // neither an armed failure nor a recorded error reaches the next test.
    void TearDown() override
    {
        gpu_host::clearCallFailures();
        cudaGetLastError();
    }
};

TEST_F(FailureInjectionTest, TheChosenCallFailsWithItsStatusAndOthersSucceed)
{
    // Call numbers count from 1, so 2 spares the first allocation and hits the second. The third
    // succeeds because the failure fires once.
    gpu_host::failCall("cudaMalloc", 2, cudaErrorMemoryAllocation);
    void* first = nullptr;
    void* second = nullptr;
    void* third = nullptr;
    ASSERT_EQ(cudaSuccess, cudaMalloc(&first, 16));
    cudaError_t failed = cudaMalloc(&second, 16);
    EXPECT_STREQ("cudaErrorMemoryAllocation", cudaGetErrorName(failed));
    EXPECT_EQ(nullptr, second);
    // An injected status is also recorded as the last error, just as a real failing call would
    // record it.
    EXPECT_EQ(cudaErrorMemoryAllocation, cudaGetLastError());
    ASSERT_EQ(cudaSuccess, cudaMalloc(&third, 16));
    EXPECT_EQ(cudaSuccess, cudaFree(first));
    EXPECT_EQ(cudaSuccess, cudaFree(third));
}

TEST_F(FailureInjectionTest, ReachesCuFftAndCuSolverCalls)
{
    // Each library has its own status enum, and the armed number comes back as the status of the
    // function it was armed for.
    gpu_host::failCall("cufftPlan1d", 1, CUFFT_INTERNAL_ERROR);
    gpu_host::failCall("cusolverDnCreate", 1, CUSOLVER_STATUS_NOT_SUPPORTED);
    cufftHandle plan;
    EXPECT_EQ(CUFFT_INTERNAL_ERROR, cufftPlan1d(&plan, 256, CUFFT_C2C, 3));
    cusolverDnHandle_t handle;
    EXPECT_EQ(CUSOLVER_STATUS_NOT_SUPPORTED, cusolverDnCreate(&handle));
    ASSERT_EQ(CUFFT_SUCCESS, cufftPlan1d(&plan, 256, CUFFT_C2C, 3));
    EXPECT_EQ(CUFFT_SUCCESS, cufftDestroy(plan));
}

TEST_F(FailureInjectionTest, FailedLaunchesAndSynchronisationsReportTheirStatus)
{
    int* cell = nullptr;
    ASSERT_EQ(cudaSuccess, cudaMallocManaged(&cell, sizeof(int)));
    gpu_host::failCall("cudaLaunchKernel", 1, cudaErrorLaunchOutOfResources);
    KELVARO_LAUNCH(markCell, dim3(1), dim3(1), 0, cell);
    // The launch's failure is read from the last error, and the cell must still be 0 because the
    // kernel was not run.
    EXPECT_EQ(cudaErrorLaunchOutOfResources, cudaGetLastError());
    EXPECT_EQ(0, *cell);
    KELVARO_LAUNCH(markCell, dim3(1), dim3(1), 0, cell);
    EXPECT_EQ(1, *cell);
    EXPECT_EQ(cudaSuccess, cudaFree(cell));
    gpu_host::failCall("cudaDeviceSynchronize", 1, cudaErrorIllegalAddress);
    EXPECT_STREQ("cudaErrorIllegalAddress", cudaGetErrorName(cudaDeviceSynchronize()));
    EXPECT_EQ(cudaSuccess, cudaDeviceSynchronize());
}

TEST_F(FailureInjectionTest, ClearingDisarmsPendingFailures)
{
    gpu_host::failCall("cudaDeviceReset", 1, cudaErrorUnknown);
    gpu_host::clearCallFailures();
    EXPECT_EQ(cudaSuccess, cudaDeviceReset());
    // Counting starts at 1, so call number 0 could never match a call and is refused with an
    // exception.
    EXPECT_THROW(gpu_host::failCall("cudaMalloc", 0, 2), std::invalid_argument);
}

// Pairs a command line with the expected return value (accepted) and the arguments that must be
// left in argv afterwards (kept).
struct ArgumentCase {
    const char* what;
    std::vector<std::string> arguments;
    bool accepted;
    std::vector<std::string> kept;
};

class FailureArgumentsTest : public ::testing::TestWithParam<ArgumentCase> {
protected:
    // The well-formed case arms the third cudaMalloc, which would otherwise fail in some later
    // test.
    void TearDown() override { gpu_host::clearCallFailures(); }
};

TEST_P(FailureArgumentsTest, ArmsAndRemovesOnlyWellFormedFailureArguments)
{
    const ArgumentCase& c = GetParam();
    // argv needs writable characters while the parameter is const, hence the copy. The strings
    // must not move once their pointers are taken.
    std::vector<std::string> storage = c.arguments;
    std::vector<char*> argv;
    for (std::string& s : storage) {
        argv.push_back(s.data());
    }
    // Ends the array with a null pointer, as the argv given to main does; argc does not count it.
    argv.push_back(nullptr);
    int argc = static_cast<int>(storage.size());

    ASSERT_EQ(c.accepted, gpu_host::armFailuresFromArguments(argc, argv.data()));

    // The call updates argc along with argv: the well-formed case goes in with 3 arguments and
    // comes out with 2.
    std::vector<std::string> kept(argv.begin(), argv.begin() + argc);
    EXPECT_EQ(c.kept, kept);
}

// Each rejected case spoils one field of function:call:status, and its argument must stay in argv
// untouched.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailureArgumentsTest,
    ::testing::Values(ArgumentCase{"well formed",
                                   {"dsp_server", "--gpu-host-fail=cudaMalloc:3:2", "--config=x"},
                                   true,
                                   {"dsp_server", "--config=x"}},
                      ArgumentCase{"none", {"dsp_server", "--config=x"}, true, {"dsp_server", "--config=x"}},
                      ArgumentCase{"call number 0",
                                   {"dsp_server", "--gpu-host-fail=cudaMalloc:0:2"},
                                   false,
                                   {"dsp_server", "--gpu-host-fail=cudaMalloc:0:2"}},
                      ArgumentCase{"no status",
                                   {"dsp_server", "--gpu-host-fail=cudaMalloc:1"},
                                   false,
                                   {"dsp_server", "--gpu-host-fail=cudaMalloc:1"}},
                      ArgumentCase{"no function",
                                   {"dsp_server", "--gpu-host-fail=:1:2"},
                                   false,
                                   {"dsp_server", "--gpu-host-fail=:1:2"}},
                      ArgumentCase{"status not a number",
                                   {"dsp_server", "--gpu-host-fail=cudaMalloc:1:x"},
                                   false,
                                   {"dsp_server", "--gpu-host-fail=cudaMalloc:1:x"}}),
    caseName<ArgumentCase>);

TEST_F(FailureInjectionTest, ArgumentsArmTheNamedFailure)
{
    std::string program = "dsp_server";
    // The status is given as a number; 999 must come back as cudaErrorUnknown.
    std::string failure = "--gpu-host-fail=cudaDeviceReset:1:999";
    char* argv[] = {program.data(), failure.data(), nullptr};
    int argc = 2;
    ASSERT_TRUE(gpu_host::armFailuresFromArguments(argc, argv));
    EXPECT_STREQ("cudaErrorUnknown", cudaGetErrorName(cudaDeviceReset()));
}

}  // namespace
