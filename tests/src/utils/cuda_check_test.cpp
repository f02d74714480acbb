/*
 * Checks the helpers that name a CUDA, cuFFT or cuSOLVER status, report a failed call and exit,
 * and shorten source paths, then checks the stopwatch. Names and messages are compared as exact
 * text, so even a changed space in the failure line fails a test.
 */
#include "utils/cuda_check.h"
#include "utils/stopwatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

TEST(CudaCheck, StatusNames)
{
    EXPECT_STREQ(cudaStatusName(cudaErrorMemoryAllocation), "cudaErrorMemoryAllocation");
    EXPECT_STREQ(cudaStatusName(CUFFT_SUCCESS), "CUFFT_SUCCESS");
    // The cast selects the library whose names apply, since a bare 5 belongs to none. 16 still has
    // a name, while 17 must give the placeholder.
    EXPECT_STREQ(cudaStatusName(static_cast<cufftResult>(5)), "CUFFT_INTERNAL_ERROR");
    EXPECT_STREQ(cudaStatusName(static_cast<cufftResult>(16)), "CUFFT_NOT_SUPPORTED");
    EXPECT_STREQ(cudaStatusName(static_cast<cufftResult>(17)), "<unknown>");
    // The trailing space is part of the expected name, and the failure line below repeats it
    // before the closing parenthesis.
    EXPECT_STREQ(cudaStatusName(static_cast<cusolverStatus_t>(9)), "CUSOLVER_STATUS_NOT_SUPPORTED ");
    EXPECT_STREQ(cudaStatusName(static_cast<cusolverStatus_t>(11)), "CUSOLVER_STATUS_INVALID_LICENSE");
    EXPECT_STREQ(cudaStatusName(static_cast<cusolverStatus_t>(12)), "<unknown>");
}

TEST(CudaCheck, SuccessReturnsQuietly)
{
    testing::internal::CaptureStderr();
    CHECK_CUDA(cudaSuccess);
    CHECK_CUDA(CUFFT_SUCCESS);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(CudaCheckDeathTest, FailurePrintsOneLineAndExitsWithOne)
{
    EXPECT_EXIT(
        checkCudaCall(static_cast<cusolverStatus_t>(9), "cusolverDnSpotrf(h)", "src/gpu/x.cu", 12),
        testing::ExitedWithCode(1),
        "^CUDA error at src/gpu/x.cu:12 code=9\\(CUSOLVER_STATUS_NOT_SUPPORTED \\) \"cusolverDnSpotrf\\(h\\)\" \n$");
    // The macro supplies the expression text, file and line itself, so the pattern leaves the
    // directory and the line number open.
    EXPECT_EXIT(CHECK_CUDA(static_cast<cufftResult>(5)), testing::ExitedWithCode(1),
                "^CUDA error at [^ ]*cuda_check_test.cpp:[0-9]+ code=5\\(CUFFT_INTERNAL_ERROR\\) "
                "\"static_cast<cufftResult>\\(5\\)\" \n$");
}

TEST(CudaCheck, SourcePathStartsAtSrc)
{
    EXPECT_STREQ(sourcePathFromSrc("/work/main/src/gpu/radar_processor.cpp"), "src/gpu/radar_processor.cpp");
    EXPECT_STREQ(sourcePathFromSrc("src/gpu/a.cu"), "src/gpu/a.cu");
}

// A second stop measures again from the one start: it covers both stretches, not the second alone.
TEST(Stopwatch, ASecondStopMeasuresFromTheSameStart)
{
    using std::chrono::milliseconds;
    Stopwatch watch;
    watch.start();
    std::this_thread::sleep_for(milliseconds(20));
    const float first = watch.stop();
    std::this_thread::sleep_for(milliseconds(30));
    const float second = watch.stop();
    EXPECT_GE(first, 20.0f);
    // 20 ms plus 30 ms gives at least 50, while timing the second stretch alone would give about
    // 30. Only lower bounds are checked because a sleep may overrun.
    EXPECT_GE(second, 50.0f);
    EXPECT_EQ(watch.elapsed(), second);

    char expected[64];
    std::snprintf(expected, sizeof(expected), "Stage elapsed = %fms\n", static_cast<double>(second));
    testing::internal::CaptureStdout();
    watch.print("Stage");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
}

}  // namespace
