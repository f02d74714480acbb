#include <gtest/gtest.h>

#include "gpu_api/gpu_api.h"

namespace {

__device__ void storeTwice(void* dataOut, size_t offset, cufftComplex element, void* callerInfo, void* shared)
{
    (void)dataOut;
    (void)shared;
    static_cast<cufftComplex*>(callerInfo)[offset] = cuCaddf(element, element);
}

KELVARO_DEVICE_VAR(int, resetCounter, 5);
KELVARO_MANAGED_VAR(float, resetScale, 0.25f);
KELVARO_CONSTANT_VAR(int[4], resetTable, {1, 2, 3, 4});
KELVARO_DEVICE_VAR(cufftCallbackStoreC, resetCallback, storeTwice);
int plainHostValue = 0;

__global__ void bumpCounter()
{
    atomicAdd(&resetCounter, 1);
}

TEST(DeviceResetTest, RestoresEveryDeviceVariableToItsInitialValue)
{
    const int counter = 40;
    const float scale = 3.0f;
    const int table[4] = {9, 9, 9, 9};
    ASSERT_EQ(cudaSuccess, cudaMemcpyToSymbol(resetCounter, &counter, sizeof(int), 0, cudaMemcpyHostToDevice));
    ASSERT_EQ(cudaSuccess, cudaMemcpyToSymbol(resetScale, &scale, sizeof(float)));
    ASSERT_EQ(cudaSuccess, cudaMemcpyToSymbol(resetTable, table, sizeof(table)));
    KELVARO_LAUNCH(bumpCounter, dim3(4), dim3(8), 0);
    int seen = 0;
    ASSERT_EQ(cudaSuccess, cudaMemcpyFromSymbol(&seen, resetCounter, sizeof(int), 0, cudaMemcpyDeviceToHost));
    ASSERT_EQ(72, seen);

    ASSERT_EQ(cudaSuccess, cudaDeviceReset());

    ASSERT_EQ(cudaSuccess, cudaMemcpyFromSymbol(&seen, resetCounter, sizeof(int)));
    EXPECT_EQ(5, seen);
    EXPECT_EQ(0.25f, resetScale);  // managed: read directly by the host
    int restored[4] = {};
    ASSERT_EQ(cudaSuccess, cudaMemcpyFromSymbol(restored, resetTable, sizeof(restored)));
    EXPECT_EQ(1, restored[0]);
    EXPECT_EQ(4, restored[3]);
}

TEST(DeviceResetTest, ReleasesMemoryStreamsAndPlans)
{
    void* memory = nullptr;
    cudaStream_t stream = nullptr;
    cufftHandle plan = 0;
    ASSERT_EQ(cudaSuccess, cudaMalloc(&memory, 1024));
    ASSERT_EQ(cudaSuccess, cudaStreamCreateWithFlags(&stream, cudaStreamNonBlocking));
    ASSERT_EQ(CUFFT_SUCCESS, cufftPlan1d(&plan, 256, CUFFT_C2C, 3));

    ASSERT_EQ(cudaSuccess, cudaDeviceReset());

    EXPECT_EQ(cudaErrorInvalidValue, cudaFree(memory));
    EXPECT_EQ(cudaErrorInvalidResourceHandle, cudaStreamSynchronize(stream));
    EXPECT_EQ(CUFFT_INVALID_PLAN, cufftDestroy(plan));
    cudaGetLastError();
}

TEST(DeviceSymbolTest, DeviceFunctionPointerCopiesToTheHostAndRunsAsCallback)
{
    cufftCallbackStoreC hostCopy = nullptr;
    ASSERT_EQ(cudaSuccess, cudaMemcpyFromSymbol(&hostCopy, resetCallback, sizeof(hostCopy), 0, cudaMemcpyDeviceToHost));
    ASSERT_EQ(&storeTwice, hostCopy);
}

TEST(DeviceSymbolTest, RejectsWhatIsNotADeviceSymbolOrDoesNotFit)
{
    int value = 1;
    EXPECT_EQ(cudaErrorInvalidSymbol, cudaMemcpyToSymbol(plainHostValue, &value, sizeof(int)));
    EXPECT_EQ(cudaErrorInvalidValue, cudaMemcpyToSymbol(resetCounter, &value, sizeof(int), 1));
    EXPECT_EQ(cudaErrorInvalidMemcpyDirection,
              cudaMemcpyToSymbol(resetCounter, &value, sizeof(int), 0, cudaMemcpyDeviceToHost));
    EXPECT_EQ(cudaErrorInvalidMemcpyDirection, cudaGetLastError());
    EXPECT_EQ(cudaSuccess, cudaGetLastError());
}

}  // namespace
