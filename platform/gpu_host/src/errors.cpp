/*
 * Turns status codes into text and holds the last error of each thread. Failing calls pass their
 * code through recordError, which stores it and hands it back to be returned. cudaGetLastError
 * then takes the stored code and cudaPeekAtLastError only looks at it.
 */
#include "status.h"

namespace {

struct ErrorText {
    cudaError_t code;
    const char* name;
    const char* description;
};

// Has one entry for each value of cudaError. Lookup compares codes, so the order does not matter,
// but a new enum value needs a row here or its name and description fall back to the unrecognized
// text.
constexpr ErrorText errorTexts[] = {
    {cudaSuccess, "cudaSuccess", "no error"},
    {cudaErrorInvalidValue, "cudaErrorInvalidValue", "invalid argument"},
    {cudaErrorMemoryAllocation, "cudaErrorMemoryAllocation", "out of memory"},
    {cudaErrorInitializationError, "cudaErrorInitializationError", "initialization error"},
    {cudaErrorCudartUnloading, "cudaErrorCudartUnloading", "driver shutting down"},
    {cudaErrorInvalidConfiguration, "cudaErrorInvalidConfiguration", "invalid configuration argument"},
    {cudaErrorInvalidPitchValue, "cudaErrorInvalidPitchValue", "invalid pitch argument"},
    {cudaErrorInvalidSymbol, "cudaErrorInvalidSymbol", "invalid device symbol"},
    {cudaErrorInvalidHostPointer, "cudaErrorInvalidHostPointer", "invalid host pointer"},
    {cudaErrorInvalidDevicePointer, "cudaErrorInvalidDevicePointer", "invalid device pointer"},
    {cudaErrorInvalidMemcpyDirection, "cudaErrorInvalidMemcpyDirection", "invalid copy direction for memcpy"},
    {cudaErrorMissingConfiguration, "cudaErrorMissingConfiguration", "__global__ function call is not configured"},
    {cudaErrorInvalidDeviceFunction, "cudaErrorInvalidDeviceFunction", "invalid device function"},
    {cudaErrorNoDevice, "cudaErrorNoDevice", "no CUDA-capable device is detected"},
    {cudaErrorInvalidDevice, "cudaErrorInvalidDevice", "invalid device ordinal"},
    {cudaErrorStartupFailure, "cudaErrorStartupFailure", "startup failure in cuda runtime"},
    {cudaErrorInvalidKernelImage, "cudaErrorInvalidKernelImage", "device kernel image is invalid"},
    {cudaErrorInvalidResourceHandle, "cudaErrorInvalidResourceHandle", "invalid resource handle"},
    {cudaErrorIllegalState, "cudaErrorIllegalState", "the operation cannot be performed in the present state"},
    {cudaErrorSymbolNotFound, "cudaErrorSymbolNotFound", "named symbol not found"},
    {cudaErrorNotReady, "cudaErrorNotReady", "device not ready"},
    {cudaErrorIllegalAddress, "cudaErrorIllegalAddress", "an illegal memory access was encountered"},
    {cudaErrorLaunchOutOfResources, "cudaErrorLaunchOutOfResources", "too many resources requested for launch"},
    {cudaErrorLaunchTimeout, "cudaErrorLaunchTimeout", "the launch timed out and was terminated"},
    {cudaErrorAssert, "cudaErrorAssert", "device-side assert triggered"},
    {cudaErrorLaunchFailure, "cudaErrorLaunchFailure", "unspecified launch failure"},
    {cudaErrorNotPermitted, "cudaErrorNotPermitted", "operation not permitted"},
    {cudaErrorNotSupported, "cudaErrorNotSupported", "operation not supported"},
    {cudaErrorUnknown, "cudaErrorUnknown", "unknown error"},
};

// Returns null for a code outside the table, such as an integer cast to cudaError_t; both text
// functions check for that.
const ErrorText* findError(cudaError_t error)
{
    for (const ErrorText& text : errorTexts) {
        if (text.code == error) {
            return &text;
        }
    }
    return nullptr;
}

// One copy per thread, so an error recorded on a pool thread is not visible to the thread that
// launched the work.
thread_local cudaError_t lastError = cudaSuccess;

}  // namespace

namespace gpu_host::detail {

// Returns its argument so that a caller can record and return in one statement.
cudaError_t recordError(cudaError_t error)
{
    // Success does not overwrite a stored error: after a failed call and then a good one, the
    // failure is still there to be read. A later failure does replace an earlier one.
    if (error != cudaSuccess) {
        lastError = error;
    }
    return error;
}

void clearLastError()
{
    lastError = cudaSuccess;
}

}  // namespace gpu_host::detail

const char* cudaGetErrorName(cudaError_t error)
{
    const ErrorText* text = findError(error);
    // The strings are literals that live as long as the program, so callers must not free them.
    return text ? text->name : "unrecognized error code";
}

const char* cudaGetErrorString(cudaError_t error)
{
    const ErrorText* text = findError(error);
    return text ? text->description : "unrecognized error code";
}

cudaError_t cudaGetLastError()
{
    // Saves the code before the reset, so a second call in a row returns cudaSuccess unless
    // something failed in between.
    cudaError_t error = lastError;
    lastError = cudaSuccess;
    return error;
}

cudaError_t cudaPeekAtLastError()
{
    return lastError;
}
