/*
 * Exercises the event, stream, device and error-name calls of the GPU API as implemented on the
 * host CPU. Each test creates the objects it needs and destroys them, then may use a destroyed
 * handle once more to check that it is refused. Tests that provoke errors on purpose finish with
 * cudaGetLastError, which resets the stored error so that it does not leak into later checks on
 * the same thread.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "gpu_api/gpu_api.h"

namespace {

TEST(EventTest, ElapsedTimeIsWallTimeBetweenRecords)
{
    cudaEvent_t start;
    cudaEvent_t stop;
    ASSERT_EQ(cudaSuccess, cudaEventCreate(&start));
    ASSERT_EQ(cudaSuccess, cudaEventCreate(&stop));
    float ms = -1.0f;
    // Neither event has been recorded yet, so there is no interval to report.
    EXPECT_EQ(cudaErrorInvalidResourceHandle, cudaEventElapsedTime(&ms, start, stop));
    ASSERT_EQ(cudaSuccess, cudaEventRecord(start, 0));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(cudaSuccess, cudaEventRecord(stop, 0));
    ASSERT_EQ(cudaSuccess, cudaEventSynchronize(stop));
    ASSERT_EQ(cudaSuccess, cudaEventElapsedTime(&ms, start, stop));
    // sleep_for waits at least the time asked for, so 20 ms is a firm lower bound; no upper bound
    // is checked because the scheduler may add to it.
    EXPECT_GE(ms, 20.0f);
    EXPECT_EQ(cudaSuccess, cudaEventDestroy(start));
    EXPECT_EQ(cudaSuccess, cudaEventDestroy(stop));
    EXPECT_EQ(cudaErrorInvalidResourceHandle, cudaEventDestroy(stop));
    cudaGetLastError();
}

// Timing from one thread while another records: the race only shows under ThreadSanitizer.
TEST(EventTest, RecordAndElapsedTimeOnTwoThreads)
{
    cudaEvent_t start;
    cudaEvent_t stop;
    ASSERT_EQ(cudaSuccess, cudaEventCreate(&start));
    ASSERT_EQ(cudaSuccess, cudaEventCreate(&stop));
    ASSERT_EQ(cudaSuccess, cudaEventRecord(start, 0));
    // Both events are recorded before the thread starts, so the timing loop cannot meet an
    // unrecorded one.
    ASSERT_EQ(cudaSuccess, cudaEventRecord(stop, 0));
    std::thread recorder([stop] {
        for (int i = 0; i < 1000; ++i) {
            cudaEventRecord(stop, 0);
        }
    });
    float ms = -1.0f;
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(cudaSuccess, cudaEventElapsedTime(&ms, start, stop));
        // start is recorded once and stop only moves later, so the interval cannot be negative
        // whichever record the call sees.
        EXPECT_GE(ms, 0.0f);
    }
    // The recorder must be done with stop before the event is destroyed.
    recorder.join();
    EXPECT_EQ(cudaSuccess, cudaEventDestroy(start));
    EXPECT_EQ(cudaSuccess, cudaEventDestroy(stop));
}

TEST(StreamTest, ManyStreamsLiveUntilDestroyed)
{
    std::vector<cudaStream_t> streams(8184);
    for (cudaStream_t& s : streams) {
        ASSERT_EQ(cudaSuccess, cudaStreamCreateWithFlags(&s, cudaStreamNonBlocking));
    }
    EXPECT_EQ(cudaSuccess, cudaStreamSynchronize(streams.back()));
    // Handle 0 is the default stream, which needs no creation.
    EXPECT_EQ(cudaSuccess, cudaStreamSynchronize(0));
    for (cudaStream_t s : streams) {
        ASSERT_EQ(cudaSuccess, cudaStreamDestroy(s));
    }
    // The vector still holds the old handle values, so this passes a stream that has already been
    // destroyed.
    EXPECT_EQ(cudaErrorInvalidResourceHandle, cudaStreamSynchronize(streams.front()));
    EXPECT_EQ(cudaErrorInvalidValue, cudaStreamCreateWithFlags(&streams[0], 0x80));
    cudaGetLastError();
}

TEST(DeviceTest, DescribesTheHostStandInHonestly)
{
    int count = 0;
    ASSERT_EQ(cudaSuccess, cudaGetDeviceCount(&count));
    EXPECT_EQ(1, count);
    cudaDeviceProp prop;
    ASSERT_EQ(cudaSuccess, cudaGetDeviceProperties(&prop, 0));
    EXPECT_NE(std::string::npos, std::string(prop.name).find("CPU"));
    EXPECT_EQ(1024, prop.maxThreadsPerBlock);
    // With one device, 0 is the only valid ordinal, so 1 is the first one out of range.
    EXPECT_EQ(cudaErrorInvalidDevice, cudaGetDeviceProperties(&prop, 1));
    EXPECT_EQ(cudaErrorInvalidDevice, cudaSetDevice(1));
    EXPECT_EQ(cudaSuccess, cudaSetDevice(0));
    cudaGetLastError();
}

TEST(ErrorNameTest, NamesAndDescribesCodes)
{
    EXPECT_STREQ("cudaSuccess", cudaGetErrorName(cudaSuccess));
    EXPECT_STREQ("cudaErrorInvalidValue", cudaGetErrorName(cudaErrorInvalidValue));
    // Casting from the plain number checks that the numeric value, and not just the enumerator,
    // matches the name.
    EXPECT_STREQ("cudaErrorMemoryAllocation", cudaGetErrorName(static_cast<cudaError_t>(2)));
    EXPECT_STREQ("cudaErrorInvalidResourceHandle", cudaGetErrorName(static_cast<cudaError_t>(400)));
    // An unknown code yields a fixed text rather than a null pointer.
    EXPECT_STREQ("unrecognized error code", cudaGetErrorName(static_cast<cudaError_t>(12345)));
    EXPECT_STREQ("out of memory", cudaGetErrorString(cudaErrorMemoryAllocation));
}

}  // namespace
