// cuFFT store callbacks: they reorder (and for elevation crop) each transform's output while it
// is written, into the array given as caller information. The offset counts over the whole batch.

#include "kernels/gpu_kernels.h"

// Doppler row d of every 128 x 256 channel block goes to (d + 64) mod 128: zero Doppler at row 64.
__device__ void CB_Shift1D(void*, size_t offset, cufftComplex element, void* callerInfo, void*)
{
    static_cast<cufftComplex*>(callerInfo)[offset ^ 16384u] = element;
}

// The two halves of each 256-point transform change places.
__device__ void CB_AzShift(void*, size_t offset, cufftComplex element, void* callerInfo, void*)
{
    static_cast<cufftComplex*>(callerInfo)[offset ^ 128u] = element;
}

// Shifted like the azimuth; only bins 83 to 171 of each transform are stored.
__device__ void CB_ElShiftFilter(void*, size_t offset, cufftComplex element, void* callerInfo, void*)
{
    const size_t m = offset ^ 128u;
    const size_t bin = m % 256u;
    if (bin >= 83u && bin <= 171u) {
        static_cast<cufftComplex*>(callerInfo)[m] = element;
    }
}

KELVARO_STORE_CALLBACK_VAR(d_storeCallbackPtr, CB_Shift1D);
KELVARO_STORE_CALLBACK_VAR(d_storeAzCallbackPtr, CB_AzShift);
KELVARO_STORE_CALLBACK_VAR(d_storeElCallbackPtr, CB_ElShiftFilter);
