/*
 * Carries a raw frame through the GPU stages to a published point cloud. runSignalChain remaps the
 * samples, transforms each channel, sums the channel power and runs CFAR, whose hits may then be
 * pruned. compactDetections packs the surviving hits, the angle chain completes them, and
 * convertDetections turns their indices into metric values on the host. The stages share the
 * member buffers and mostly stream0, whose queue order keeps them in sequence. Buffers are cleared
 * for the next frame as soon as their contents are no longer needed.
 */
#include "angle_units.h"
#include "chain_launches.h"
#include "cuda_check.h"
#include "kernels/chain_geometry.h"
#include "kernels/device_accessors.h"
#include "kernels/device_tables.h"
#include "point_cloud_publisher.h"
#include "radar_processor.h"
#include "stopwatch.h"

#include <Poco/Format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Per-frame settings, read afresh so that a changed key takes effect with the next frame.
struct FrameSettings {
    int rvc_max_clusters;
    int debug_save_im_data;
    bool replay_mode;
    bool peak_pruning_alt;
    bool debug_timing;
    bool debug_mode;
    bool debug_stages;
    bool debug_single_detection;
    int debug_range_idx;
    int debug_doppler_idx;
    float velocity_bin_size;
    float range_bin_size;
    float range_corr;
};

FrameSettings readFrameSettings(const Poco::Util::AbstractConfiguration& config)
{
    // Values are matched to the fields by position, so both lists must keep the same order; two
    // swapped bools would still compile.
    return {config.getInt("rvc_max_clusters"),
            config.getInt("debug_save_im_data"),
            config.getBool("replay_mode"),
            config.getBool("peak_pruning_alt"),
            config.getBool("debug_timing"),
            config.getBool("debug_mode"),
            config.getBool("debug_stages"),
            config.getBool("debug_single_detection"),
            config.getInt("debug_range_idx"),
            config.getInt("debug_doppler_idx"),
            static_cast<float>(config.getDouble("velocity_bin_size")),
            static_cast<float>(config.getDouble("range_bin_size")),
            static_cast<float>(config.getDouble("range_corr"))};
}

// One block of up to 1024 threads, else blocks of 128.
void oneThreadPerItem(uint32_t items, uint32_t& blocks, uint32_t& threads)
{
    // 1024 items still fit in one block. 1025 items give (1025 + 127) / 128 = 9 blocks, or 1152
    // threads, so 127 threads have no item.
    if (items > 1024) {
        threads = 128;
        blocks = (items + 127) / 128;
    } else {
        // Zero items give zero threads, which is no valid launch; the caller has to skip it.
        threads = items;
        blocks = 1;
    }
}

float toRadians(float degrees)
{
    // Multiplied in double and rounded once to float; 180 degrees give about 3.14159.
    return static_cast<float>(static_cast<double>(degrees) * 0.017453292519943295);
}

}  // namespace

// Only queues the clears, on separate streams so that they can overlap; the caller must
// synchronise before relying on them. The streams are counted back from detection_limit, which
// must therefore be at least 3.
void RadarProcessor::clearCfarBuffers(bool peak_pruning_alt)
{
    CHECK_CUDA(cudaMemsetAsync(d_channel_sum, 0, channel_size, streams[detection_limit - 1]));
    CHECK_CUDA(cudaMemsetAsync(d_cfar_detections, 0, detection_limit * sizeof(cfar_detection),
                               streams[detection_limit - 2]));
    if (peak_pruning_alt) {
        CHECK_CUDA(cudaMemsetAsync(d_cfar_mask, 0, channel_length * sizeof(bool), streams[detection_limit - 3]));
    }
}

// Copies the hits that were not pruned into consecutive records and returns their number: with
// hits 1 and 3 of five pruned, hits 0, 2 and 4 become records 0, 1 and 2. Since k never passes i,
// the records stay within stored entries.
uint32_t RadarProcessor::compactDetections(uint32_t stored, const FrameWatch& watch, int& watched)
{
    uint32_t k = 0;
    // Stays 0 when the watched cell has no surviving hit, so it is a usable index whenever there
    // is at least one record.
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
        if (hit.range_idx == watch.range_idx && hit.doppler_idx == watch.doppler_idx) {
            watched = static_cast<int>(k);
        }
        ++k;
    }
    return k;
}

void RadarProcessor::convertDetections(uint32_t n, const MetricScale& scale, const FrameWatch& watch)
{
    // The metric values are written to the host copy only; the device records keep what the
    // kernels produced.
    CHECK_CUDA(cudaMemcpy(h_detections, d_detections, n * sizeof(detection), cudaMemcpyDeviceToHost));
    for (uint32_t i = 0; i < n; ++i) {
        detection& d = h_detections[i];
        // With bins of 0.5 and a correction of 2, range index 100 becomes 100 * 0.5 - 2 = 48.
        d.range = static_cast<float>(d.range_idx) * scale.range_bin_size - scale.range_corr;
        d.azimuth = fov_az_scale_array[d.azimuth_idx];
        d.elevation = fov_el_scale_array[d.elevation_idx];
        // Indices below kVelocityIdxOfZero give negative velocities, and that index itself gives
        // 0.
        d.velocity = static_cast<float>(d.velocity_idx - kVelocityIdxOfZero) * scale.velocity_bin_size;
        const float cos_el = std::cos(trigRadians(d.elevation));
        d.x = d.range * std::cos(trigRadians(d.azimuth)) * cos_el;
        // The negated angle puts positive azimuths at negative y: a range of 10 at azimuth 30 and
        // elevation 0 degrees gives x of about 8.66, y of about -5 and z of 0.
        d.y = d.range * std::sin(trigRadians(-d.azimuth)) * cos_el;
        d.z = d.range * std::sin(trigRadians(d.elevation));

        polar_point_t& p = h_polar_results[i];
        p.id = d.id;
        p.range = d.range;
        // The polar results carry radians, while h_detections keeps degrees.
        p.azimuth = toRadians(d.azimuth);
        p.elevation = toRadians(d.elevation);
        p.velocity = d.velocity;
        p.snr = d.snr;
        p.ground_velocity = d.ground_velocity;

        if (watch.enabled && d.range_idx == watch.range_idx && d.doppler_idx == watch.doppler_idx) {
            std::printf("# r[%d]=%.3f d[%d] vel[%d]=%.3f az[%d]=%.3f el[%d]=%.3f, snr=%.3f\n", d.range_idx,
                        static_cast<double>(d.range), d.doppler_idx, d.velocity_idx,
                        static_cast<double>(d.velocity), d.azimuth_idx, static_cast<double>(d.azimuth),
                        d.elevation_idx, static_cast<double>(d.elevation), static_cast<double>(d.snr));
        }
    }
}

// Clears only the part that n detections occupy, so n and num_el_fft must be those the angle chain
// ran with; smaller values would leave old data behind. The clears are merely queued, on streams 8
// to 14.
void RadarProcessor::clearAngleBuffers(uint32_t n, int num_el_fft, int max_clusters)
{
    const std::size_t cplx = sizeof(cufftComplex);
    const std::size_t rows = static_cast<std::size_t>(n) * kHypotheses;
    const std::size_t el_rows = rows * static_cast<std::size_t>(num_el_fft);
    CHECK_CUDA(cudaMemsetAsync(d_az_pre, 0, rows * kAngleFftSize * cplx, streams[8]));
    CHECK_CUDA(cudaMemsetAsync(d_el_pre, 0, el_rows * kAngleFftSize * cplx, streams[9]));
    CHECK_CUDA(cudaMemsetAsync(d_el_fft, 0, el_rows * kAngleFftSize * cplx, streams[10]));
    CHECK_CUDA(cudaMemsetAsync(d_el_fft_sum, 0, rows * kAngleFftSize * sizeof(float), streams[11]));
    CHECK_CUDA(cudaMemsetAsync(d_az_fft_max, 0, rows * sizeof(float), streams[12]));
    CHECK_CUDA(cudaMemsetAsync(d_el_fft_max, 0, rows * sizeof(float), streams[13]));
    CHECK_CUDA(cudaMemsetAsync(d_clusters, 0, static_cast<std::size_t>(max_clusters) * sizeof(cluster), streams[14]));
}

// Expects a complete frame in raw and returns 0 whether or not anything was detected. The settings
// are read once at the start, so most switches hold for the whole frame.
int RadarProcessor::runSignalChain(uint32_t* raw, const std::chrono::system_clock::time_point& frame_time)
{
    Stopwatch frame_watch;
    // One stopwatch serves all stages in turn, so each start must be followed by its stop before
    // the next stage begins; frame_watch runs across them all.
    Stopwatch stage_watch;
    frame_watch.start();
    auto& config = app.config();
    const FrameSettings s = readFrameSettings(config);
    const int num_el_fft = s.replay_mode ? kElevationFftsReplay : kElevationFftsLive;
    const bool dumps = s.debug_save_im_data != 0;
    const FrameWatch watch{s.debug_single_detection, s.debug_range_idx, s.debug_doppler_idx};
    cudaStream_t stream0 = streams[0];

    auto stage = [&](const char* name) {
        if (s.debug_stages) {
            logger->debug(name);
        }
    };
    auto startTiming = [&]() {
        if (s.debug_timing) {
            stage_watch.start();
        }
    };
    // sync_stream0 makes the time include the GPU work and not just its queueing. Callers pass
    // false where they have already waited for the stream.
    auto stopTiming = [&](const char* label, bool sync_stream0) {
        if (s.debug_timing) {
            if (sync_stream0) {
                CHECK_CUDA(cudaStreamSynchronize(stream0));
            }
            stage_watch.stop();
            stage_watch.print(label);
        }
    };
    // Puts the frame number into the file name: frame 7 gives log/debug-7-raw.bin.
    auto dumpName = [&](const char* pattern) { return Poco::format(pattern, static_cast<int>(frame_counter)); };

    stage("Metadata");
    frame_metadata.timestamp = frame_time;
    frame_metadata.frame_number = frame_counter;

    if (dumps) {
        saveDeviceBuffer(dumpName("log/debug-%d-raw.bin"), raw);
    }

    startTiming();
    stage("FrameToChannels");
    launchFrameToChannels(frame_grid, block_size, stream0, raw, d_bank, d_hann_window, d_peakval);
    stopTiming("Remap", true);
    if (dumps) {
        saveDeviceBuffer(dumpName("log/debug-%d-pre.bin"), d_bank);
    }

    stage("Channel FFT");
    startTiming();
    // Binding the plan to stream0 queues the transform between the remap before it and the square
    // law after it, without a host wait.
    CHECK_CUDA(cufftSetStream(ch_fft_plan, stream0));
    // Both arguments are d_bank, but the stages that follow read the spectrum from d_fft.
    CHECK_CUDA(cufftExecC2C(ch_fft_plan, d_bank, d_bank, CUFFT_FORWARD));
    if (s.debug_timing) {
        const float ms = stage_watch.stop();
        logger->debug(Poco::format("Time for processing %u fft loops of size (%u,%u) = %fms", channels, rows, cols,
                                   static_cast<double>(ms)));
    }
    if (dumps) {
        CHECK_CUDA(cudaStreamSynchronize(stream0));
        saveDeviceBuffer(dumpName("log/debug-%d-post-fft-shift.bin"), d_fft);
    }

    startTiming();
    stage("Square Law");
    launchSquareLawDetector(frame_grid, block_size, stream0, d_fft, d_square_law);
    stopTiming("SquareLaw", true);
    if (dumps) {
        CHECK_CUDA(cudaStreamSynchronize(stream0));
        saveDeviceBuffer(dumpName("log/debug-%d-square-law.bin"), d_square_law, frame_size);
    }

    startTiming();
    stage("Channel Sum");
    launchChannelSum(channel_grid, block_size, stream0, d_channel_sum, d_square_law, channels, channel_length);
    stopTiming("ChannelSum", true);
    if (dumps) {
        CHECK_CUDA(cudaStreamSynchronize(stream0));
        saveDeviceBuffer(dumpName("log/debug-%d-channel-sum.bin"), d_channel_sum, channel_size);
    }

    startTiming();
    stage("CFAR");
    // The counter is reset before the launch and read only after the stream has drained; otherwise
    // it would include old hits or miss new ones.
    resetCfarDetectionCounter();
    CHECK_CUDA(cudaStreamSynchronize(stream0));
    launchCfar(dim3(8, 8, 1), dim3(32, 16, 1), stream0, d_channel_sum, d_cfar_mask, d_cfar_detections,
               cfar->range_train_cells, cfar->range_guard_cells, cfar->range_threshold_db, cfar->doppler_threshold_db,
               detection_limit);
    CHECK_CUDA(cudaStreamSynchronize(stream0));
    const uint32_t hits = static_cast<uint32_t>(getCfarDetectionCounter());
    stopTiming("CFAR", false);
    if (s.debug_mode) {
        logger->trace(Poco::format("CFAR found %u detections", hits));
    }
    // The counter also includes hits that found no room in the list. With a detection_limit of
    // 1000, 1200 hits leave 1000 stored entries.
    const uint32_t stored = std::min(hits, detection_limit);

    uint32_t filtered = 0;
    if (config.getBool("peak_pruning")) {
        stage("Peak Pruning");
        uint32_t blocks = 0;
        uint32_t threads = 0;
        oneThreadPerItem(stored, blocks, threads);
        startTiming();
        if (stored != 0) {
            launchPeakPruning(dim3(blocks, 1, 1), dim3(threads, 1, 1), stream0, d_channel_sum, d_cfar_mask,
                              d_cfar_detections, detection_limit);
        }
        CHECK_CUDA(cudaStreamSynchronize(stream0));
        // Read after the wait above, when the count is final, and then reset so that the next
        // frame starts from zero.
        filtered = static_cast<uint32_t>(getNumFilteredDetections());
        resetNumFilteredDetections();
        stopTiming("PeakPruning", false);
        if (s.debug_mode) {
            logger->trace(Poco::format("PeakPruning filtered out %d detections", static_cast<int>(filtered)));
        }
    }

    // Still includes hits without a record: 1200 hits, 1000 of them stored and 100 of those
    // pruned, give n = 1100, while compaction finds 900. The difference is logged below and the
    // compacted count is used.
    uint32_t n = hits - filtered;
    if (n == 0) {
        return endFrameWithoutDetections(s.peak_pruning_alt);
    }

    stage("Process Detections");
    int watched = 0;
    const uint32_t k = compactDetections(stored, watch, watched);
    setDebugIndex(watched);
    if (k != n) {
        logger->error(Poco::format("counter (%d) != num_detections (%d)", static_cast<int>(k), static_cast<int>(n)));
    }
    // Hits beyond the list's capacity have no record: the frame goes on with the records that exist.
    n = k;
    // Can happen although the first check passed: if all stored hits were pruned, only those
    // beyond the list were left in n.
    if (n == 0) {
        return endFrameWithoutDetections(s.peak_pruning_alt);
    }
    *d_num_detections = n;
    frame_metadata.num_detections = n;
    resetNumStaticPoints();
    if (dumps) {
        saveDetectionsDump(dumpName("log/debug-%d-detections.bin"), n);
    }

    // Kept in a local so that the plan clean-up at the end follows the same choice as the chain
    // that ran.
    const bool alternate = config.getBool("debug_alternate_chain");
    cufftHandle az_fft_plan = 0;
    cufftHandle el_fft_plan = 0;
    if (alternate) {
        // Takes stored rather than n, because this chain walks the hit list itself and skips the
        // pruned entries.
        runPerDetectionAngleChain(stored, s.debug_timing);
    } else {
        runBatchedAngleChain(n, num_el_fft, s.debug_timing, az_fft_plan, el_fft_plan);
    }
    // Both chains leave work queued; the hit list is cleared and the results are read on the host
    // only after it has finished.
    CHECK_CUDA(cudaDeviceSynchronize());
    clearCfarBuffers(s.peak_pruning_alt);

    if (watch.enabled) {
        CHECK_CUDA(cudaDeviceSynchronize());
        const detection& d = d_detections[watched];
        const int* az = d_az_fft_max_idx + kHypotheses * watched;
        const int* el = d_el_fft_max_idx + kHypotheses * watched;
        logger->debug(Poco::format("%d: r%d d%d d_closest_idx=%d, az_peak_col=%d %d %d, el_peak_col=%d %d %d",
                                   watched, d.range_idx, d.doppler_idx, d_closest_idx[watched], az[0], az[1], az[2],
                                   el[0], el[1], el[2]));
    }

    if (config.getBool("debug_save_detection_data")) {
        CHECK_CUDA(cudaDeviceSynchronize());
        saveDetectionDumps(n, num_el_fft);
    }
    CHECK_CUDA(cudaDeviceSynchronize());

    stage("Publish UDP Detections");
    convertDetections(n, {s.range_bin_size, s.velocity_bin_size, s.range_corr}, watch);
    const bool correction = config.getBool("radar_vel_corr");
    const int rvc_protocol = config.getInt("rvc_protocol");
    // Without correction, or with protocol 1, the points go out before any correction. Protocol 2
    // sends them after it, further down. With correction on, any other protocol value publishes
    // nothing.
    if (!correction || rvc_protocol == 1) {
        publishPointCloud(h_polar_results, static_cast<uint16_t>(n), position_id, frame_counter, frame_time);
    }
    clearAngleBuffers(n, num_el_fft, s.rvc_max_clusters);

    if (correction) {
        stage("Radar Velocity Correction");
        startTiming();
        // The clears above, d_clusters among them, are only queued and must be finished before the
        // correction starts its own work.
        CHECK_CUDA(cudaDeviceSynchronize());
        runVelocityCorrection(static_cast<int>(n), &streams[0]);
        stopTiming("RadarVelCorr", true);
    }
    if (correction && rvc_protocol == 2) {
        publishPointCloud(h_polar_results, static_cast<uint16_t>(n), position_id, frame_counter, frame_time);
    }

    if (config.getBool("csv")) {
        CHECK_CUDA(cudaDeviceSynchronize());
        appendDetectionRows(frame_counter, h_detections, n);
        appendFrameRow(frame_counter, &frame_metadata);
    }

    // Clears the full capacity, not just n records. The CSV rows do not depend on it, since they
    // were written from the host copy.
    CHECK_CUDA(cudaMemsetAsync(d_detections, 0, detection_limit * sizeof(detection), streams[15]));
    // The alternate chain was never given these handles, so they are still 0 and there is nothing
    // to destroy.
    if (!alternate) {
        CHECK_CUDA(cufftDestroy(az_fft_plan));
        CHECK_CUDA(cufftDestroy(el_fft_plan));
    }

    // Waits for the last clear, so that the next frame finds an idle device and the logged time
    // covers all of this frame's work.
    CHECK_CUDA(cudaDeviceSynchronize());
    const float ms = frame_watch.stop();
    logger->information(Poco::format("Frame %u process time: %fms - %u detections", frame_counter,
                                     static_cast<double>(ms), n));
    ++frame_counter;
    return 0;
}

// Ends a frame early. The CFAR buffers have been used and need clearing, but the angle stages have
// not run, so their buffers are left alone. Finding nothing is a normal result, hence the 0.
int RadarProcessor::endFrameWithoutDetections(bool peak_pruning_alt)
{
    clearCfarBuffers(peak_pruning_alt);
    CHECK_CUDA(cudaDeviceSynchronize());
    return 0;
}
