#pragma once
// One failure policy for the CUDA runtime, cuFFT and cuSOLVER: a failing call prints one line on
// standard error and ends the process with exit code 1. Kernel launches are not checked.

#include "gpu_api/gpu_api.h"

const char* cudaStatusName(cudaError_t status);
const char* cudaStatusName(cufftResult status);
const char* cudaStatusName(cusolverStatus_t status);

void checkCudaCall(cudaError_t status, const char* call, const char* file, int line);
void checkCudaCall(cufftResult status, const char* call, const char* file, int line);
void checkCudaCall(cusolverStatus_t status, const char* call, const char* file, int line);

// Error lines name the source file from "src/" on, whatever directory the tree was built in.
constexpr const char* sourcePathFromSrc(const char* file)
{
    const char* result = file;
    for (const char* p = file; *p != '\0'; ++p) {
        if (p[0] == '/' && p[1] == 's' && p[2] == 'r' && p[3] == 'c' && p[4] == '/') {
            result = p + 1;
        }
    }
    return result;
}

#define CHECK_CUDA(call) checkCudaCall((call), #call, sourcePathFromSrc(__FILE__), __LINE__)
