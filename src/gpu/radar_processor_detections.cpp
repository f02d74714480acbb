/*
 * Turns the channel sum into a compact list of detections. A CFAR kernel fills a hit list, an
 * optional pruning kernel marks hits to drop, and the host then copies the survivors into
 * consecutive records for the angle stage. The host reads counters and lists directly, so each
 * read has to follow a wait on stream 0. A separate method clears the CFAR buffers for the next
 * frame.
 */
#include "frame_stage_scope.h"
#include "gpu/chain_launches.h"
#include "gpu/radar_processor.h"
#include "kernels/device_accessors.h"
#include "utils/cuda_check.h"

#include <Poco/Format.h>

#include <algorithm>

uint32_t RadarProcessor::runCfarAndPruning(const FrameSettings& s, uint32_t& stored, int& watched)
{
    cudaStream_t stream0 = streams[0];
    uint32_t hits = 0;
    {
        StageScope step(*this, s, "CFAR");
        resetCfarDetectionCounter();
        CHECK_CUDA(cudaStreamSynchronize(stream0));
        // The two shapes multiply out to 256 by 128 threads.
        launchCfar(dim3(8, 8, 1), dim3(32, 16, 1), stream0, d_channel_sum, d_cfar_mask, d_cfar_detections,
                   cfar->range_train_cells, cfar->range_guard_cells, cfar->range_threshold_db,
                   cfar->doppler_threshold_db, detection_limit);
        CHECK_CUDA(cudaStreamSynchronize(stream0));
        hits = static_cast<uint32_t>(getCfarDetectionCounter());
        step.printTime("CFAR", false);
    }
    if (s.debug_mode) {
        logger->trace(Poco::format("CFAR found %u detections", hits));
    }
    // The counter can exceed the list's capacity: with a limit of 100 and 130 hits, stored is 100.
    stored = std::min(hits, detection_limit);

    uint32_t filtered = 0;
    if (s.peak_pruning) {
        StageScope step(*this, s, "Peak Pruning");
        // CUDA rejects a launch with an empty grid, so zero hits skip the kernel.
        if (stored != 0) {
            const ItemLaunch shape = oneThreadPerItem(stored);
            launchPeakPruning(shape.grid, shape.block, stream0, d_channel_sum, d_cfar_mask, d_cfar_detections,
                              detection_limit);
        }
        CHECK_CUDA(cudaStreamSynchronize(stream0));
        filtered = static_cast<uint32_t>(getNumFilteredDetections());
        // Reset after reading, so the next frame's count starts from zero.
        resetNumFilteredDetections();
        step.printTime("PeakPruning", false);
        if (s.debug_mode) {
            logger->trace(Poco::format("PeakPruning filtered out %d detections", static_cast<int>(filtered)));
        }
    }
    // This also covers a frame with no hits, where both counts are 0.
    if (hits == filtered) {
        return 0;
    }

    StageScope step(*this, s, "Process Detections");
    const uint32_t n = compactDetections(stored, s, watched);
    setDebugIndex(watched);
    // With 130 hits, 100 stored and 30 of those pruned, n is 70 but the difference is 100, so the
    // mismatch is logged.
    if (n != hits - filtered) {
        logger->error(Poco::format("counter (%d) != num_detections (%d)", static_cast<int>(n),
                                   static_cast<int>(hits - filtered)));
    }
    // Hits beyond the list's capacity have no record: the frame goes on with the records that exist.
    if (n == 0) {
        return 0;
    }
    *d_num_detections = n;
    frame_metadata.num_detections = n;
    resetNumStaticPoints();
    if (s.debug_save_im_data != 0) {
        saveDetectionsDump(Poco::format("log/debug-%d-detections.bin", static_cast<int>(frame_counter)), n);
    }
    return n;
}

// Keeps list order: if the second of four hits is pruned, hits 0, 2 and 3 become records 0, 1 and
// 2. Just four fields are written here; the rest rely on the records having been zeroed
// beforehand. The index in watched is 0 both for a match at record 0 and for no match.
uint32_t RadarProcessor::compactDetections(uint32_t stored, const FrameSettings& s, int& watched)
{
    uint32_t k = 0;
    watched = 0;
    for (uint32_t i = 0; i < stored; ++i) {
        const cfar_detection& hit = d_cfar_detections[i];
        if (hit.pruned) {
            continue;
        }
        detection& record = d_detections[k];
        record.id = hit.id;
        record.range_idx = hit.range_idx;
        record.doppler_idx = hit.doppler_idx;
        record.snr = hit.snr;
        if (hit.range_idx == s.debug_range_idx && hit.doppler_idx == s.debug_doppler_idx) {
            watched = static_cast<int>(k);
        }
        ++k;
    }
    return k;
}

// The clears are queued on the last three of the first detection_limit streams, so the limit must
// be at least 3. They are asynchronous: the caller must wait for the device before the buffers are
// used again.
void RadarProcessor::clearCfarBuffers(bool peak_pruning_alt)
{
    CHECK_CUDA(cudaMemsetAsync(d_channel_sum, 0, channel_size, streams[detection_limit - 1]));
    CHECK_CUDA(
        cudaMemsetAsync(d_cfar_detections, 0, detection_limit * sizeof(cfar_detection), streams[detection_limit - 2]));
    if (peak_pruning_alt) {
        CHECK_CUDA(cudaMemsetAsync(d_cfar_mask, 0, channel_length * sizeof(bool), streams[detection_limit - 3]));
    }
}
