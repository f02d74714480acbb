#pragma once
// Kernels of the signal chain, the FFT store callbacks and the host accessors of the kernels'
// device variables. Launch geometries and the order of launches belong to RadarProcessor.

#include "gpu_api/gpu_api.h"
#include "kernels/chain_geometry.h"
#include "kernels/device_tables.h"
#include "kernels/device_variables.h"
#include "records/detection.h"

// Range-Doppler chain: remap, power, channel sum, CFAR, pruning.
__global__ void FrameToChannels(unsigned int* raw, float2* bank, float* window, float2* calibration);
__global__ void SquareLawDetector(float2* spectrum, float* power);
__global__ void channelSum(float* sum, float* power, unsigned int channels, unsigned int channel_length);
// capacity: records the hit list holds (detection_limit); hits past it are counted, not stored.
__global__ void CFAR_1D_Range_Doppler(float* map, bool* mask, cfar_detection* hits, int train, int guard,
                                      float range_threshold_db, float doppler_threshold_db, unsigned int capacity);
__global__ void PeakPruning(float* map, bool* mask, cfar_detection* hits, unsigned int capacity);

// Angle chain. DeltaPhi, FindComplexPeak and FindSimplePeak use __syncthreads: launch them cooperatively.
__global__ void DeltaPhi(float2* spectrum, detection* detections, int* unwrap_candidates, int* chosen);
__global__ void DCBinVals(float2* spectrum, detection* detections, float* unwrap_phases, float2* dc_bin_vals,
                          int* chosen);
__global__ void CreateAzimuthArray(float2* az_input, float2* dc_bin_vals, unsigned int* az_channels);
__global__ void CreateElevationArray(float2* el_input, float2* dc_bin_vals, int num_el_fft);
__global__ void ElevationSum(float2* el_spectrum, float* el_sum, int num_el_fft);
__global__ void FindComplexPeak(float2* az_spectrum, float* peak_values, int* peak_indices);
__global__ void FindSimplePeak(float* el_sum, float* peak_values, int* peak_indices);
__global__ void MergePeaks(float* az_peak_values, int* az_peak_indices, float* el_peak_values, int* el_peak_indices,
                           detection* detections, int* unwrap_candidates, int* chosen, unsigned int count);

// Velocity correction: pairwise Mahalanobis distances of the selected detections.
__global__ void pdist2(detection* detections, int* selected, unsigned int count, float* inverse_covariance,
                       float* distances);

// Registered with the unit, never launched by the chain.
__global__ void ComputeDopplerInd(int* candidates, float* phases);
__global__ void ChannelComplexScalar(float2* input, float2* output, float2* scalars);
__global__ void ApplyWindow(float* window, float2* input, float2* output);

// cuFFT complex store callbacks. They write into the array passed as caller information, never
// into the transform's own output.
__device__ void CB_Shift1D(void* dataOut, size_t offset, cufftComplex element, void* callerInfo, void* sharedPointer);
__device__ void CB_AzShift(void* dataOut, size_t offset, cufftComplex element, void* callerInfo, void* sharedPointer);
__device__ void CB_ElShiftFilter(void* dataOut, size_t offset, cufftComplex element, void* callerInfo,
                                 void* sharedPointer);

// Device pointers to the callbacks, read with cudaMemcpyFromSymbol when the FFT plans are made.
KELVARO_DEVICE_VAR_EXTERN(cufftCallbackStoreC, d_storeCallbackPtr);
KELVARO_DEVICE_VAR_EXTERN(cufftCallbackStoreC, d_storeAzCallbackPtr);
KELVARO_DEVICE_VAR_EXTERN(cufftCallbackStoreC, d_storeElCallbackPtr);

#if !defined(__CUDACC__) && !defined(KELVARO_GPU_CUDA)
#include "kernels/host_versions.h"
#endif

#include "kernels/angle_helpers.h"
#include "kernels/device_accessors.h"
#include "kernels/window_helpers.h"
