/*
 * Works out the azimuth and elevation peaks of the frame's detections on the GPU. runAngles uses
 * either the batched chain, where one launch per stage covers all n detections, or the
 * per-detection chain, where each detection has its own stream and its own slice of the same
 * buffers. Both take the same path: d_dc_bin_vals is computed first, the azimuth and elevation
 * arrays are built from it and transformed, the peaks of each hypothesis are searched, and
 * launchMergePeaks joins both sides in the detection record. runAngles then clears the CFAR
 * buffers and writes the debug output.
 */
#include "gpu/chain_launches.h"
#include "gpu/radar_processor.h"
#include "gpu/store_callback_pointers.h"
#include "kernels/chain_geometry.h"
#include "utils/cuda_check.h"
#include "utils/stopwatch.h"

#include <Poco/Format.h>

void RadarProcessor::runAngles(uint32_t n, uint32_t stored, int watched, const FrameSettings& s)
{
    if (s.debug_alternate_chain) {
        runPerDetectionAngleChain(stored, s.debug_timing);
    } else {
        runBatchedAngleChain(n, s);
    }
    CHECK_CUDA(cudaDeviceSynchronize());
    // The per-detection chain walks d_cfar_detections on the host, so the list may be cleared only
    // after the chain has run.
    clearCfarBuffers(s.peak_pruning_alt);

    if (s.debug_single_detection) {
        // The clears were only queued; wait for them before the host reads buffers it shares with
        // the device.
        CHECK_CUDA(cudaDeviceSynchronize());
        const detection& d = d_detections[watched];
        // Each detection owns kHypotheses consecutive entries, so detection 2 starts at 2 *
        // kHypotheses.
        const int* az = d_az_fft_max_idx + kHypotheses * watched;
        const int* el = d_el_fft_max_idx + kHypotheses * watched;
        logger->debug(Poco::format("%d: r%d d%d d_closest_idx=%d, az_peak_col=%d %d %d, el_peak_col=%d %d %d", watched,
                                   d.range_idx, d.doppler_idx, d_closest_idx[watched], az[0], az[1], az[2], el[0],
                                   el[1], el[2]));
    }
    if (s.debug_save_detection_data) {
        CHECK_CUDA(cudaDeviceSynchronize());
        saveDetectionDumps(n, s.elevationFfts());
    }
    CHECK_CUDA(cudaDeviceSynchronize());
}

// Expects n to be at least 1, since the launch grids and the FFT batches are sized by it. Azimuth
// work runs on stream0 and elevation work on stream1, and the host waits only where one side needs
// results of the other.
void RadarProcessor::runBatchedAngleChain(uint32_t n, const FrameSettings& s)
{
    Stopwatch stage_watch;
    if (s.debug_timing) {
        stage_watch.start();
    }
    const int num_el_fft = s.elevationFfts();
    cudaStream_t stream0 = streams[0];
    cudaStream_t stream1 = streams[1];
    const int num_detections = static_cast<int>(n);
    // With one thread index along the detection axis the kernels take the unwrap tables as the
    // row of that detection's Doppler bin.
    int* unwrap = d_dopplerInd_unwrap;
    float* unwrap_phase = d_dopplerInd_unwrap_phase;
    if (n == 1) {
        // Each Doppler bin has kUnwrapCandidates consecutive entries, so a detection in bin 5
        // starts at 5 * kUnwrapCandidates. With more than one detection the whole tables are
        // passed instead.
        unwrap += d_detections[0].doppler_idx * kUnwrapCandidates;
        unwrap_phase += d_detections[0].doppler_idx * kUnwrapCandidates;
    }
    const dim3 per_detection(1, 1, n);
    cufftHandle az_fft_plan = 0;
    cufftHandle el_fft_plan = 0;

    launchDeltaPhi(per_detection, dim3(num_ol_ant_pairs, 1, 1), stream0, d_fft, d_detections, unwrap, d_closest_idx);
    launchDCBinVals(per_detection, dim3(kChannels, kHypotheses, 1), stream0, d_fft, d_detections, unwrap_phase,
                    d_dc_bin_vals, d_closest_idx);
    // The elevation array is built on stream1 from d_dc_bin_vals, which stream0 fills. Streams are
    // not ordered against each other, so without this wait stream1 could read unfinished values.
    CHECK_CUDA(cudaStreamSynchronize(stream0));

    launchCreateAzimuthArray(per_detection, dim3(kAzimuthElements, kHypotheses, 1), stream0, d_az_pre, d_dc_bin_vals,
                             d_az_idxs);
    CHECK_CUDA(cufftPlan1d(&az_fft_plan, kAngleFftSize, CUFFT_C2C, kHypotheses * num_detections));
    // On stream0 the transform is queued behind the launch that fills d_az_pre, so no host wait is
    // needed between them.
    CHECK_CUDA(cufftSetStream(az_fft_plan, stream0));
    void* az_caller_info[] = {d_az_fft};
    // The transform names d_az_pre as its output, but the peak search reads d_az_fft, the buffer
    // handed to the store callback here. The callback has to be attached after the plan is made
    // and before it is executed.
    CHECK_CUDA(cufftXtSetCallback(az_fft_plan, reinterpret_cast<void**>(&h_storeAzCallbackPtr), CUFFT_CB_ST_COMPLEX,
                                  az_caller_info));
    CHECK_CUDA(cufftExecC2C(az_fft_plan, d_az_pre, d_az_pre, CUFFT_FORWARD));

    launchCreateElevationArray(per_detection, dim3(num_el_fft, kHypotheses, 1), stream1, d_el_pre, d_dc_bin_vals,
                               num_el_fft);
    // The batch has num_el_fft transforms for each hypothesis of each detection: 10 detections
    // with a num_el_fft of 2 make 20 * kHypotheses transforms.
    CHECK_CUDA(cufftPlan1d(&el_fft_plan, kAngleFftSize, CUFFT_C2C, num_detections * kHypotheses * num_el_fft));
    CHECK_CUDA(cufftSetStream(el_fft_plan, stream1));
    void* el_caller_info[] = {d_el_fft};
    CHECK_CUDA(cufftXtSetCallback(el_fft_plan, reinterpret_cast<void**>(&h_storeElCallbackPtr), CUFFT_CB_ST_COMPLEX,
                                  el_caller_info));
    CHECK_CUDA(cufftExecC2C(el_fft_plan, d_el_pre, d_el_pre, CUFFT_FORWARD));
    // Reduces the num_el_fft rows of each hypothesis to one row of d_el_fft_sum, which is why the
    // peak search after it has the same shape as the azimuth one.
    launchElevationSum(per_detection, dim3(kElevationBins, kHypotheses, 1), stream1, d_el_fft, d_el_fft_sum,
                       num_el_fft);

    launchFindComplexPeak(per_detection, dim3(kAngleFftSize, kHypotheses, 1), stream0, d_az_fft, d_az_fft_max,
                          d_az_fft_max_idx);
    launchFindSimplePeak(per_detection, dim3(kAngleFftSize, kHypotheses, 1), stream1, d_el_fft_sum, d_el_fft_max,
                         d_el_fft_max_idx);

    const ItemLaunch shape = oneThreadPerItem(n);
    // The merge runs on stream0 but also reads the elevation peaks from stream1. The azimuth peaks
    // need no wait, being queued earlier on stream0 itself.
    CHECK_CUDA(cudaStreamSynchronize(stream1));
    launchMergePeaks(shape.grid, shape.block, stream0, d_az_fft_max, d_az_fft_max_idx, d_el_fft_max, d_el_fft_max_idx,
                     d_detections, unwrap, d_closest_idx, n);
    logger->debug(Poco::format("gridSize=%u, blocksize=%u, num_detections=%u", shape.grid.x, shape.block.x, n));

    if (s.debug_timing) {
        // Launches return before the GPU is done; without this wait the stopwatch would measure
        // little more than the queueing.
        CHECK_CUDA(cudaDeviceSynchronize());
        stage_watch.stop();
        stage_watch.print("DetectionChain");
    }
    // The plans fit this frame's count of detections only.
    CHECK_CUDA(cudaDeviceSynchronize());
    CHECK_CUDA(cufftDestroy(az_fft_plan));
    CHECK_CUDA(cufftDestroy(el_fft_plan));
}

// Skips pruned hits and counts the rest in k, the same numbering compactDetections gives its
// records, so k selects the matching entry of d_detections. With hit 1 of 0, 1, 2 pruned, hit 2
// becomes k = 1. k also selects the stream and the FFT plans, hence the bound by detection_limit.
void RadarProcessor::runPerDetectionAngleChain(uint32_t stored, bool debug_timing)
{
    Stopwatch stage_watch;
    if (debug_timing) {
        stage_watch.start();
    }
    uint32_t k = 0;
    for (uint32_t i = 0; i < stored && k < detection_limit; ++i) {
        const cfar_detection& hit = d_cfar_detections[i];
        if (hit.pruned) {
            continue;
        }
        runDetectionChain(k, hit.range_idx, hit.doppler_idx, &streams[k]);
        ++k;
    }
    if (debug_timing) {
        CHECK_CUDA(cudaDeviceSynchronize());
        stage_watch.stop();
        stage_watch.print("Detections");
    }
}

// Runs all stages for one detection. The pointers are moved to that detection's slice first, so
// the kernels are launched with a detection axis of 1. The stages rely on the single stream for
// their order, so az_fft_plans[index] and el_fft_plans[index] must be bound to that same stream.
void RadarProcessor::runDetectionChain(uint32_t index, int /*range_idx*/, int doppler_idx, cudaStream_t* stream)
{
    const int num_el_fft = app.config().getBool("replay_mode") ? kElevationFftsReplay : kElevationFftsLive;
    const std::size_t i = index;
    // The elevation buffers hold num_el_fft rows per hypothesis, so their slices are that much
    // longer than the azimuth ones. The value must be the same for all detections of a frame, or
    // slices would overlap.
    const std::size_t el_rows = kHypotheses * static_cast<std::size_t>(num_el_fft);
    const dim3 one(1, 1, 1);
    cudaStream_t s = *stream;
    int* unwrap = d_dopplerInd_unwrap + doppler_idx * kUnwrapCandidates;
    float* unwrap_phase = d_dopplerInd_unwrap_phase + doppler_idx * kUnwrapCandidates;
    detection* record = d_detections + i;
    int* chosen = d_closest_idx + i;
    cufftComplex* dc_bin_vals = d_dc_bin_vals + i * kHypotheses * channels;
    cufftComplex* az_pre = d_az_pre + i * kHypotheses * kAngleFftSize;
    cufftComplex* el_pre = d_el_pre + i * el_rows * kAngleFftSize;

    launchDeltaPhi(one, dim3(num_ol_ant_pairs, 1, 1), s, d_fft, record, unwrap, chosen);
    launchDCBinVals(one, dim3(kChannels, kHypotheses, 1), s, d_fft, record, unwrap_phase, dc_bin_vals, chosen);
    launchCreateAzimuthArray(one, dim3(kAzimuthElements, kHypotheses, 1), s, az_pre, dc_bin_vals, d_az_idxs);
    CHECK_CUDA(cufftExecC2C(az_fft_plans[index], az_pre, az_pre, CUFFT_FORWARD));
    launchCreateElevationArray(one, dim3(num_el_fft, kHypotheses, 1), s, el_pre, dc_bin_vals, num_el_fft);
    CHECK_CUDA(cufftExecC2C(el_fft_plans[index], el_pre, el_pre, CUFFT_FORWARD));
    launchElevationSum(one, dim3(kElevationBins, kHypotheses, 1), s, d_el_fft + i * el_rows * kAngleFftSize,
                       d_el_fft_sum + i * kHypotheses * kAngleFftSize, num_el_fft);
    launchFindComplexPeak(one, dim3(kAngleFftSize, kHypotheses, 1), s, d_az_fft + i * kHypotheses * kAngleFftSize,
                          d_az_fft_max + kHypotheses * i, d_az_fft_max_idx + kHypotheses * i);
    launchFindSimplePeak(one, dim3(kAngleFftSize, kHypotheses, 1), s, d_el_fft_sum + i * kHypotheses * kAngleFftSize,
                         d_el_fft_max + kHypotheses * i, d_el_fft_max_idx + kHypotheses * i);
    // The count is 1 because every pointer, the unwrap row included, already belongs to this
    // detection.
    launchMergePeaks(one, one, s, d_az_fft_max + kHypotheses * i, d_az_fft_max_idx + kHypotheses * i,
                     d_el_fft_max + kHypotheses * i, d_el_fft_max_idx + kHypotheses * i, record, unwrap, chosen, 1);
}
