// cuFFT's callback extension: a complex store callback receives every output
// element with its offset counted over the whole batch, in place of the store.
#pragma once

#include <cstddef>

#include "gpu_host/fft.h"

enum cufftXtCallbackType_t {
    CUFFT_CB_LD_COMPLEX = 0x0,
    CUFFT_CB_LD_COMPLEX_DOUBLE = 0x1,
    CUFFT_CB_LD_REAL = 0x2,
    CUFFT_CB_LD_REAL_DOUBLE = 0x3,
    CUFFT_CB_ST_COMPLEX = 0x4,
    CUFFT_CB_ST_COMPLEX_DOUBLE = 0x5,
    CUFFT_CB_ST_REAL = 0x6,
    CUFFT_CB_ST_REAL_DOUBLE = 0x7,
    CUFFT_CB_UNDEFINED = 0x8
};
typedef enum cufftXtCallbackType_t cufftXtCallbackType;

typedef void (*cufftCallbackStoreC)(void* dataOut, std::size_t offset, cufftComplex element, void* callerInfo,
                                    void* sharedPointer);

cufftResult cufftXtSetCallback(cufftHandle plan, void** callback_routine, cufftXtCallbackType cbType,
                               void** caller_info);
