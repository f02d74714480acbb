#pragma once
// Kernel launches of the signal chain, one function per kernel: the host orchestration in .cpp
// files calls these and never sees the launch syntax. Geometry, stream and arguments are the
// caller's; launches are not checked.

#include "gpu_api/gpu_api.h"
#include "records/detection.h"

// Launch shape of the kernels with one thread per item: one block of up to 1024 threads, else
// blocks of 128.
struct ItemLaunch {
    dim3 grid;
    dim3 block;
};
ItemLaunch oneThreadPerItem(uint32_t items);

void launchFrameToChannels(dim3 grid, dim3 block, cudaStream_t stream, uint32_t* raw, cufftComplex* bank, float* window,
                           cufftComplex* calibration);
void launchSquareLawDetector(dim3 grid, dim3 block, cudaStream_t stream, cufftComplex* spectrum, float* power);
void launchChannelSum(dim3 grid, dim3 block, cudaStream_t stream, float* sum, float* power, unsigned int channels,
                      unsigned int channel_length);
void launchCfar(dim3 grid, dim3 block, cudaStream_t stream, float* map, bool* mask, cfar_detection* hits, int train,
                int guard, float range_threshold_db, float doppler_threshold_db, unsigned int capacity);
void launchPeakPruning(dim3 grid, dim3 block, cudaStream_t stream, float* map, bool* mask, cfar_detection* hits,
                       unsigned int capacity);

void launchDeltaPhi(dim3 grid, dim3 block, cudaStream_t stream, cufftComplex* spectrum, detection* detections,
                    int* unwrap_candidates, int* chosen);
void launchDCBinVals(dim3 grid, dim3 block, cudaStream_t stream, cufftComplex* spectrum, detection* detections,
                     float* unwrap_phases, cufftComplex* dc_bin_vals, int* chosen);
void launchCreateAzimuthArray(dim3 grid, dim3 block, cudaStream_t stream, cufftComplex* az_input,
                              cufftComplex* dc_bin_vals, unsigned int* az_channels);
void launchCreateElevationArray(dim3 grid, dim3 block, cudaStream_t stream, cufftComplex* el_input,
                                cufftComplex* dc_bin_vals, int num_el_fft);
void launchElevationSum(dim3 grid, dim3 block, cudaStream_t stream, cufftComplex* el_spectrum, float* el_sum,
                        int num_el_fft);
void launchFindComplexPeak(dim3 grid, dim3 block, cudaStream_t stream, cufftComplex* az_spectrum, float* peak_values,
                           int* peak_indices);
void launchFindSimplePeak(dim3 grid, dim3 block, cudaStream_t stream, float* el_sum, float* peak_values,
                          int* peak_indices);
void launchMergePeaks(dim3 grid, dim3 block, cudaStream_t stream, float* az_peak_values, int* az_peak_indices,
                      float* el_peak_values, int* el_peak_indices, detection* detections, int* unwrap_candidates,
                      int* chosen, unsigned int count);

void launchPdist2(dim3 grid, dim3 block, cudaStream_t stream, detection* detections, int* selected, unsigned int count,
                  float* inverse_covariance, float* distances);
