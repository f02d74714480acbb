/*
 * Prepares the GPU signal chain before the first frame. setUpChain creates the CUDA streams,
 * zeroes the working buffers, builds the cuFFT plans, then fills the calibration, window and
 * Doppler unwrap tables. The order matters: the plans bind to streams that must already exist, and
 * the CFAR settings are zeroed before they are configured. A nonzero result means the window and
 * unwrap tables were left unfilled, so no frame should be run after it.
 */
#include "gpu/radar_processor.h"
#include "gpu/store_callback_pointers.h"
#include "kernels/chain_geometry.h"
#include "kernels/window_helpers.h"
#include "peakval_file/peakval_file.h"
#include "utils/cuda_check.h"
#include "virtual_array_layout.h"

#include <Poco/Format.h>

#include <cmath>

namespace {

void clear(void* buffer, std::size_t bytes)
{
    CHECK_CUDA(cudaMemset(buffer, 0, bytes));
}

}  // namespace

void RadarProcessor::makeFftPlans(int num_el_fft)
{
    // With null embed arguments cuFFT ignores the stride and distance values and treats the
    // batches as tightly packed, one transform per channel.
    CHECK_CUDA(cufftPlanMany(&ch_fft_plan, ch_rank, ch_n, nullptr, 1, 0, nullptr, 1, 0, CUFFT_C2C,
                             static_cast<int>(channels)));
    fetchChannelStoreCallback(&h_storeCallbackPtr);
    // cuFFT takes the caller info as an array with one device pointer per GPU, hence the single
    // element.
    void* ch_caller_info[] = {d_fft};
    CHECK_CUDA(cufftXtSetCallback(ch_fft_plan, reinterpret_cast<void**>(&h_storeCallbackPtr), CUFFT_CB_ST_COMPLEX,
                                  ch_caller_info));

    fetchAzimuthStoreCallback();
    // Each detection slot has its own plan and stream, so transforms of different slots can
    // overlap. Slot 2, for example, hands its callback the address 2 * kHypotheses * kAngleFftSize
    // elements into d_az_fft.
    for (uint32_t i = 0; i < detection_limit; ++i) {
        CHECK_CUDA(cufftPlan1d(&az_fft_plans[i], kAngleFftSize, CUFFT_C2C, kHypotheses));
        CHECK_CUDA(cufftSetStream(az_fft_plans[i], streams[i]));
        void* caller_info[] = {d_az_fft + static_cast<std::size_t>(i) * kHypotheses * kAngleFftSize};
        CHECK_CUDA(cufftXtSetCallback(az_fft_plans[i], reinterpret_cast<void**>(&h_storeAzCallbackPtr),
                                      CUFFT_CB_ST_COMPLEX, caller_info));
    }

    fetchElevationStoreCallback();
    for (uint32_t i = 0; i < detection_limit; ++i) {
        CHECK_CUDA(cufftPlan1d(&el_fft_plans[i], kAngleFftSize, CUFFT_C2C, kHypotheses * num_el_fft));
        CHECK_CUDA(cufftSetStream(el_fft_plans[i], streams[i]));
        // The slot stride follows the current mode's elevation count, not kElevationFftsMax.
        // saveDetectionDumps has to step by the same amount to find a slot.
        void* caller_info[] = {d_el_fft + static_cast<std::size_t>(i) * num_el_fft * kHypotheses * kAngleFftSize};
        CHECK_CUDA(cufftXtSetCallback(el_fft_plans[i], reinterpret_cast<void**>(&h_storeElCallbackPtr),
                                      CUFFT_CB_ST_COMPLEX, caller_info));
    }
}

void RadarProcessor::fillDopplerUnwrapTables()
{
    for (int i = 0; i < kMapRows; ++i) {
        for (int j = 0; j < kUnwrapCandidates; ++j) {
            const int k = i * kUnwrapCandidates + j;
            // Rows and candidates are both centred on zero. With 8 rows and 4 candidates, say, i =
            // 5 and j = 3 would give (3 - 2) * 8 + (5 - 4) = 9, stored at k = 23.
            const int candidate = (j - kUnwrapCandidates / 2) * kMapRows + (i - kMapRows / 2);
            d_dopplerInd_unwrap[k] = candidate;
            d_dopplerInd_unwrap_phase[k] = static_cast<float>(candidate * M_PI / static_cast<double>(kUnwrapOffset));
        }
    }
}

int RadarProcessor::setUpChain()
{
    auto& config = app.config();
    // The mode fixes the elevation batch size of the plans here, while readFrameSettings reads it
    // again for each frame, so it must not change after setup.
    const bool replay_mode = config.getBool("replay_mode");
    const int debug_save_im_data = config.getInt("debug_save_im_data");
    const int mc = config.getInt("rvc_max_clusters");
    const int num_el_fft = replay_mode ? kElevationFftsReplay : kElevationFftsLive;
    const std::size_t dl = detection_limit;
    const std::size_t cplx = sizeof(cufftComplex);

    // Non-blocking streams do not synchronise implicitly with the default stream, so ordering
    // against it needs explicit waits. The first detection_limit streams carry the angle FFT
    // plans.
    for (uint32_t i = 0; i < 2 * detection_limit; ++i) {
        CHECK_CUDA(cudaStreamCreateWithFlags(&streams[i], cudaStreamNonBlocking));
    }

    clear(cfar, sizeof(cfar_settings));
    clear(d_detections, dl * sizeof(detection));
    clear(d_cfar_detections, dl * sizeof(cfar_detection));
    clear(d_az_pre, dl * kHypotheses * kAngleFftSize * cplx);
    clear(d_az_hann, dl * kHypotheses * kAngleFftSize * cplx);
    clear(d_az_fft, dl * kHypotheses * kAngleFftSize * cplx);
    clear(d_az_fft_max, dl * kHypotheses * sizeof(float));
    clear(d_az_fft_max_idx, dl * kHypotheses * sizeof(int));
    // Cleared at the size for kElevationFftsMax, whatever the mode.
    clear(d_el_pre, dl * kHypotheses * kElevationFftsMax * kAngleFftSize * cplx);
    clear(d_el_fft, dl * kHypotheses * kElevationFftsMax * kAngleFftSize * cplx);
    clear(d_el_fft_sum, dl * kHypotheses * kAngleFftSize * sizeof(float));
    clear(d_el_fft_max, dl * kHypotheses * sizeof(float));
    clear(d_el_fft_max_idx, dl * kHypotheses * sizeof(int));
    clear(d_rvc_filtered, dl * sizeof(int));
    clear(d_mahal, dl * dl * sizeof(float));
    clear(d_clusters, static_cast<std::size_t>(mc) * sizeof(cluster));
    // The first frame adds onto the channel sum and reads the mask before any end-of-frame clear.
    clear(d_channel_sum, channel_size);
    clear(d_cfar_mask, channel_length * sizeof(bool));

    makeFftPlans(num_el_fft);

    configureCfar(cfar);
    configureVirtualArray(virtual_array_layout, d_az_idxs, kVirtualArrayRows, kVirtualArrayCols);

    const std::string peakval = config.getString("peakval");
    // A missing file and a failed load both give -3; the missing one is also logged here.
    if (!fileExists(peakval)) {
        logger->error(Poco::format("Cannot find peakval file: %s", peakval));
        return -3;
    }
    logger->information(Poco::format("Using %s for intrinsic radar board calibration.", peakval));
    if (loadPeakValCalibration(peakval, d_peakval) != 0) {
        return -3;
    }

    fillHammingWindow2d(d_hamming_window, static_cast<int>(rows), static_cast<int>(cols));
    if (debug_save_im_data != 0) {
        saveDeviceBuffer("log/debug-hamming-window.bin", d_hamming_window, channel_size);
    }
    fillHannWindow2d(d_hann_window, static_cast<int>(rows), static_cast<int>(cols));
    if (debug_save_im_data != 0) {
        saveDeviceBuffer("log/debug-hann-window.bin", d_hann_window, channel_size);
    }

    fillDopplerUnwrapTables();
    return 0;
}
