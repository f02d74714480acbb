#include "gpu/store_callback_pointers.h"

#include "kernels/gpu_kernels.h"
#include "utils/cuda_check.h"

cufftCallbackStoreC h_storeAzCallbackPtr;
cufftCallbackStoreC h_storeElCallbackPtr;

void fetchChannelStoreCallback(cufftCallbackStoreC* host_copy)
{
    CHECK_CUDA(
        cudaMemcpyFromSymbol(host_copy, d_storeCallbackPtr, sizeof(cufftCallbackStoreC), 0, cudaMemcpyDeviceToHost));
}

void fetchAzimuthStoreCallback()
{
    CHECK_CUDA(cudaMemcpyFromSymbol(&h_storeAzCallbackPtr, d_storeAzCallbackPtr, sizeof(h_storeAzCallbackPtr), 0,
                                    cudaMemcpyDeviceToHost));
}

void fetchElevationStoreCallback()
{
    CHECK_CUDA(cudaMemcpyFromSymbol(&h_storeElCallbackPtr, d_storeElCallbackPtr, sizeof(h_storeElCallbackPtr), 0,
                                    cudaMemcpyDeviceToHost));
}
