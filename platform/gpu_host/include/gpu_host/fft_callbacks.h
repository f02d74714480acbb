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

namespace gpu_host {

// A store callback run over `count` consecutive elements of one transform, the
// first at `offset`. Made from a callback known at compile time, it calls it
// directly, so the compiler inlines it into the loop.
using DirectStore = void (*)(void* dataOut, std::size_t offset, const cufftComplex* elements, std::size_t count,
                             void* callerInfo);

namespace detail {

void registerDirectStore(cufftCallbackStoreC callback, DirectStore direct);
// The direct form of `callback`, or null when none was registered.
DirectStore directStoreOf(cufftCallbackStoreC callback);

template <cufftCallbackStoreC Callback>
__attribute__((flatten)) void storeDirect(void* dataOut, std::size_t offset, const cufftComplex* elements,
                                          std::size_t count, void* callerInfo)
{
    for (std::size_t k = 0; k < count; ++k) {
        Callback(dataOut, offset + k, elements[k], callerInfo, nullptr);
    }
}

struct DirectStoreRegistration {
    DirectStoreRegistration(cufftCallbackStoreC callback, DirectStore direct) { registerDirectStore(callback, direct); }
};

}  // namespace detail
}  // namespace gpu_host
