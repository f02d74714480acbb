#include "gpu/chain_launches.h"

#include "kernels/gpu_kernels.h"

ItemLaunch oneThreadPerItem(uint32_t items)
{
    if (items > 1024) {
        return {dim3((items + 127) / 128, 1, 1), dim3(128, 1, 1)};
    }
    return {dim3(1, 1, 1), dim3(items, 1, 1)};
}

void launchFrameToChannels(dim3 grid, dim3 block, cudaStream_t stream, uint32_t* raw, cufftComplex* bank, float* window,
                           cufftComplex* calibration)
{
    KELVARO_LAUNCH(FrameToChannels, grid, block, stream, raw, bank, window, calibration);
}

void launchSquareLawDetector(dim3 grid, dim3 block, cudaStream_t stream, cufftComplex* spectrum, float* power)
{
    KELVARO_LAUNCH(SquareLawDetector, grid, block, stream, spectrum, power);
}

void launchChannelSum(dim3 grid, dim3 block, cudaStream_t stream, float* sum, float* power, unsigned int channels,
                      unsigned int channel_length)
{
    KELVARO_LAUNCH(channelSum, grid, block, stream, sum, power, channels, channel_length);
}

void launchCfar(dim3 grid, dim3 block, cudaStream_t stream, float* map, bool* mask, cfar_detection* hits, int train,
                int guard, float range_threshold_db, float doppler_threshold_db, unsigned int capacity)
{
    KELVARO_LAUNCH(CFAR_1D_Range_Doppler, grid, block, stream, map, mask, hits, train, guard, range_threshold_db,
                   doppler_threshold_db, capacity);
}

void launchPeakPruning(dim3 grid, dim3 block, cudaStream_t stream, float* map, bool* mask, cfar_detection* hits,
                       unsigned int capacity)
{
    KELVARO_LAUNCH(PeakPruning, grid, block, stream, map, mask, hits, capacity);
}

void launchDeltaPhi(dim3 grid, dim3 block, cudaStream_t stream, cufftComplex* spectrum, detection* detections,
                    int* unwrap_candidates, int* chosen)
{
    KELVARO_LAUNCH_COOP(DeltaPhi, grid, block, stream, spectrum, detections, unwrap_candidates, chosen);
}

void launchDCBinVals(dim3 grid, dim3 block, cudaStream_t stream, cufftComplex* spectrum, detection* detections,
                     float* unwrap_phases, cufftComplex* dc_bin_vals, int* chosen)
{
    KELVARO_LAUNCH(DCBinVals, grid, block, stream, spectrum, detections, unwrap_phases, dc_bin_vals, chosen);
}

void launchCreateAzimuthArray(dim3 grid, dim3 block, cudaStream_t stream, cufftComplex* az_input,
                              cufftComplex* dc_bin_vals, unsigned int* az_channels)
{
    KELVARO_LAUNCH(CreateAzimuthArray, grid, block, stream, az_input, dc_bin_vals, az_channels);
}

void launchCreateElevationArray(dim3 grid, dim3 block, cudaStream_t stream, cufftComplex* el_input,
                                cufftComplex* dc_bin_vals, int num_el_fft)
{
    KELVARO_LAUNCH(CreateElevationArray, grid, block, stream, el_input, dc_bin_vals, num_el_fft);
}

void launchElevationSum(dim3 grid, dim3 block, cudaStream_t stream, cufftComplex* el_spectrum, float* el_sum,
                        int num_el_fft)
{
    KELVARO_LAUNCH(ElevationSum, grid, block, stream, el_spectrum, el_sum, num_el_fft);
}

void launchFindComplexPeak(dim3 grid, dim3 block, cudaStream_t stream, cufftComplex* az_spectrum, float* peak_values,
                           int* peak_indices)
{
    KELVARO_LAUNCH_COOP(FindComplexPeak, grid, block, stream, az_spectrum, peak_values, peak_indices);
}

void launchFindSimplePeak(dim3 grid, dim3 block, cudaStream_t stream, float* el_sum, float* peak_values,
                          int* peak_indices)
{
    KELVARO_LAUNCH_COOP(FindSimplePeak, grid, block, stream, el_sum, peak_values, peak_indices);
}

void launchMergePeaks(dim3 grid, dim3 block, cudaStream_t stream, float* az_peak_values, int* az_peak_indices,
                      float* el_peak_values, int* el_peak_indices, detection* detections, int* unwrap_candidates,
                      int* chosen, unsigned int count)
{
    KELVARO_LAUNCH(MergePeaks, grid, block, stream, az_peak_values, az_peak_indices, el_peak_values, el_peak_indices,
                   detections, unwrap_candidates, chosen, count);
}

void launchPdist2(dim3 grid, dim3 block, cudaStream_t stream, detection* detections, int* selected, unsigned int count,
                  float* inverse_covariance, float* distances)
{
    KELVARO_LAUNCH(pdist2, grid, block, stream, detections, selected, count, inverse_covariance, distances);
}
