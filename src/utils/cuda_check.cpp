/*
 * Names the status codes of the CUDA runtime, cuFFT and cuSOLVER and ends the process on a failing
 * one. The checkCudaCall overloads, normally reached through CHECK_CUDA, hand their status to one
 * shared template, which picks the matching cudaStatusName by type. Runtime names come from the
 * runtime itself, the other two from the tables here.
 */
#include "utils/cuda_check.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Indexed by the numeric status, so the order must follow the library's enum: code 5 gives
// CUFFT_INTERNAL_ERROR, and an entry inserted in the middle would misname those after it.
const char* const kCufftNames[] = {
    "CUFFT_SUCCESS",
    "CUFFT_INVALID_PLAN",
    "CUFFT_ALLOC_FAILED",
    "CUFFT_INVALID_TYPE",
    "CUFFT_INVALID_VALUE",
    "CUFFT_INTERNAL_ERROR",
    "CUFFT_EXEC_FAILED",
    "CUFFT_SETUP_FAILED",
    "CUFFT_INVALID_SIZE",
    "CUFFT_UNALIGNED_DATA",
    "CUFFT_INCOMPLETE_PARAMETER_LIST",
    "CUFFT_INVALID_DEVICE",
    "CUFFT_PARSE_ERROR",
    "CUFFT_NO_WORKSPACE",
    "CUFFT_NOT_IMPLEMENTED",
    "CUFFT_LICENSE_ERROR",
    "CUFFT_NOT_SUPPORTED",
};

// The blank after NOT_SUPPORTED is part of the name as operators know it from the logs.
const char* const kCusolverNames[] = {
    "CUSOLVER_STATUS_SUCCESS",          "CUSOLVER_STATUS_NOT_INITIALIZED", "CUSOLVER_STATUS_ALLOC_FAILED",
    "CUSOLVER_STATUS_INVALID_VALUE",    "CUSOLVER_STATUS_ARCH_MISMATCH",   "CUSOLVER_STATUS_MAPPING_ERROR",
    "CUSOLVER_STATUS_EXECUTION_FAILED", "CUSOLVER_STATUS_INTERNAL_ERROR",  "CUSOLVER_STATUS_MATRIX_TYPE_NOT_SUPPORTED",
    "CUSOLVER_STATUS_NOT_SUPPORTED ",   "CUSOLVER_STATUS_ZERO_PIVOT",      "CUSOLVER_STATUS_INVALID_LICENSE",
};

// The bound N is deduced from the table, so it follows added entries. With the 17 cuFFT names,
// code 16 is the last one found and 17 gives "<unknown>".
template <std::size_t N>
const char* nameAt(const char* const (&names)[N], int code)
{
    if (code < 0 || static_cast<std::size_t>(code) >= N) {
        return "<unknown>";
    }
    return names[code];
}

template <typename Status>
void check(Status status, const char* call, const char* file, int line)
{
    // Zero means success in all three libraries, which lets one test serve every status type.
    if (static_cast<int>(status) == 0) {
        return;
    }
    std::fprintf(stderr, "CUDA error at %s:%d code=%d(%s) \"%s\" \n", file, line, static_cast<int>(status),
                 cudaStatusName(status), call);
    // Does not return and does not unwind the stack: destructors of the callers' local objects are
    // skipped, while those of static objects still run.
    std::exit(1);
}

}  // namespace

const char* cudaStatusName(cudaError_t status)
{
    return cudaGetErrorName(status);
}

const char* cudaStatusName(cufftResult status)
{
    return nameAt(kCufftNames, static_cast<int>(status));
}

const char* cudaStatusName(cusolverStatus_t status)
{
    return nameAt(kCusolverNames, static_cast<int>(status));
}

void checkCudaCall(cudaError_t status, const char* call, const char* file, int line)
{
    check(status, call, file, line);
}

void checkCudaCall(cufftResult status, const char* call, const char* file, int line)
{
    check(status, call, file, line);
}

void checkCudaCall(cusolverStatus_t status, const char* call, const char* file, int line)
{
    check(status, call, file, line);
}
