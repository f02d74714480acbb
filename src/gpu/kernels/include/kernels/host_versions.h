#pragma once
// Host versions of the kernels that the host build runs most: the per-cell kernels of the
// range-Doppler chain as loops over whole rows that the compiler vectorises (the kernels' 32-bit
// unsigned indices may wrap as far as the compiler knows, which keeps it from vectorising them),
// and the per-detection angle kernels without a fiber or a call per thread. Each gives the same bits as its
// kernel and is checked against it on every case of the kernel table. Included by gpu_kernels.h
// in the host build only, so every launch of these kernels sees them.

#define KELVARO_HOST_VERSION(kernel, ...)                                                                      \
    template <>                                                                                                \
    struct gpu_host::HostVersion<&kernel> {                                                                    \
        static constexpr bool declared = true;                                                                 \
        static bool covers(const dim3& grid, const dim3& block);                                               \
        static unsigned long long pieces(const dim3& grid, const dim3& block);                                 \
        static void run(const dim3& grid, const dim3& block, unsigned long long first, unsigned long long end, \
                        __VA_ARGS__);                                                                          \
    }

// Pieces: rows of the grid, one per global (y, z).
KELVARO_HOST_VERSION(FrameToChannels, unsigned int* raw, float2* bank, float* window, float2* calibration);
KELVARO_HOST_VERSION(SquareLawDetector, float2* spectrum, float* power);
KELVARO_HOST_VERSION(channelSum, float* sum, float* power, unsigned int channels, unsigned int channel_length);

// Pieces: blocks, for the one-block-per-detection launches of the angle chain.
KELVARO_HOST_VERSION(DeltaPhi, float2* spectrum, detection* detections, int* unwrap_candidates, int* chosen);
KELVARO_HOST_VERSION(DCBinVals, float2* spectrum, detection* detections, float* unwrap_phases, float2* dc_bin_vals,
                     int* chosen);
// Pieces: hypothesis rows.
KELVARO_HOST_VERSION(ElevationSum, float2* el_spectrum, float* el_sum, int num_el_fft);
KELVARO_HOST_VERSION(FindComplexPeak, float2* az_spectrum, float* peak_values, int* peak_indices);
KELVARO_HOST_VERSION(FindSimplePeak, float* el_sum, float* peak_values, int* peak_indices);

// Pieces: rows of the distance matrix.
KELVARO_HOST_VERSION(pdist2, detection* detections, int* selected, unsigned int count, float* inverse_covariance,
                     float* distances);

#undef KELVARO_HOST_VERSION
