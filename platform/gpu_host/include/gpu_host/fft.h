// cuFFT's single-precision complex plans over FFTW, with cuFFT's names,
// signatures and status values. Transforms are unnormalised in both directions,
// as in cuFFT. Only packed layouts (no embedding) and C2C are provided.
#pragma once

#include <cstddef>

#include "gpu_host/cu_complex.h"
#include "gpu_host/runtime.h"

// Zero is the only success value, so a result can be tested against CUFFT_SUCCESS alone.
enum cufftResult_t {
    CUFFT_SUCCESS = 0x0,
    CUFFT_INVALID_PLAN = 0x1,
    CUFFT_ALLOC_FAILED = 0x2,
    CUFFT_INVALID_TYPE = 0x3,
    CUFFT_INVALID_VALUE = 0x4,
    CUFFT_INTERNAL_ERROR = 0x5,
    CUFFT_EXEC_FAILED = 0x6,
    CUFFT_SETUP_FAILED = 0x7,
    CUFFT_INVALID_SIZE = 0x8,
    CUFFT_UNALIGNED_DATA = 0x9,
    CUFFT_INCOMPLETE_PARAMETER_LIST = 0xA,
    CUFFT_INVALID_DEVICE = 0xB,
    CUFFT_PARSE_ERROR = 0xC,
    CUFFT_NO_WORKSPACE = 0xD,
    CUFFT_NOT_IMPLEMENTED = 0xE,
    CUFFT_LICENSE_ERROR = 0x0F,
    CUFFT_NOT_SUPPORTED = 0x10
};
typedef enum cufftResult_t cufftResult;

// The real and double-precision types are named here, but only CUFFT_C2C has plans behind it.
enum cufftType_t {
    CUFFT_R2C = 0x2a,
    CUFFT_C2R = 0x2c,
    CUFFT_C2C = 0x29,
    CUFFT_D2Z = 0x6a,
    CUFFT_Z2D = 0x6c,
    CUFFT_Z2Z = 0x69
};
typedef enum cufftType_t cufftType;

// The sign of the exponent in the transform. Running forward and then inverse over 8 points
// returns the input multiplied by 8, so callers must divide by the length themselves.
#define CUFFT_FORWARD -1
#define CUFFT_INVERSE 1

typedef int cufftHandle;
typedef float cufftReal;
typedef cuComplex cufftComplex;
typedef cuDoubleComplex cufftDoubleComplex;

cufftResult cufftCreate(cufftHandle* handle);
cufftResult cufftPlan1d(cufftHandle* plan, int nx, cufftType type, int batch);
cufftResult cufftPlan2d(cufftHandle* plan, int nx, int ny, cufftType type);
// Creates the handle and the plan in one call, whereas cufftMakePlanMany fills in a handle
// obtained from cufftCreate.
cufftResult cufftPlanMany(cufftHandle* plan, int rank, int* n, int* inembed, int istride, int idist, int* onembed,
                          int ostride, int odist, cufftType type, int batch);
cufftResult cufftMakePlanMany(cufftHandle plan, int rank, int* n, int* inembed, int istride, int idist, int* onembed,
                              int ostride, int odist, cufftType type, int batch, std::size_t* workSize);
cufftResult cufftSetStream(cufftHandle plan, cudaStream_t stream);
// Passing the same pointer as idata and odata transforms in place. The direction is chosen per
// call, so one plan serves both.
cufftResult cufftExecC2C(cufftHandle plan, cufftComplex* idata, cufftComplex* odata, int direction);
cufftResult cufftDestroy(cufftHandle plan);
