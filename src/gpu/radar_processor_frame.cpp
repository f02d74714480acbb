/*
 * Runs one radar frame from raw samples to published points. runSignalChain takes a snapshot of
 * the settings, then calls the stages in a fixed order, each working on buffers left by the one
 * before, and records the host time of each. A frame without detections takes a short exit that
 * still clears the CFAR buffers. Otherwise the CSV rows are written before the detection records
 * are cleared for the next frame.
 */
#include "frame_stage_scope.h"
#include "gpu/radar_processor.h"
#include "kernels/chain_geometry.h"
#include "utils/cuda_check.h"
#include "utils/stopwatch.h"

#include <Poco/Format.h>

namespace {

using Clock = std::chrono::steady_clock;

// Host time from one stage's end to the next's.
class StageLaps {
public:
    // Zeroing first means that a frame which ends early shows 0 for the stages it did not reach,
    // not the previous frame's times.
    explicit StageLaps(std::array<double, kFrameStages>& laps_) : laps(laps_) { laps.fill(0.0); }
    // Each lap starts where the last one ended, so the laps add up to the time from construction
    // to the latest call.
    void lap(FrameStage stage)
    {
        const Clock::time_point now = Clock::now();
        laps[static_cast<std::size_t>(stage)] = std::chrono::duration<double, std::milli>(now - last).count();
        last = now;
    }

private:
    std::array<double, kFrameStages>& laps;
    Clock::time_point last = Clock::now();
};

}  // namespace

const char* frameStageName(FrameStage stage)
{
    // The order must follow the FrameStage values, which serve as the index. Too few names would
    // leave null pointers at the end.
    static const char* const kNames[kFrameStages] = {"hand-off",    "range-Doppler", "CFAR and pruning",
                                                     "angles",      "conversion",    "velocity correction",
                                                     "publication", "CSV rows"};
    return kNames[static_cast<std::size_t>(stage)];
}

// Must make the same choice as setUpChain, which sized the elevation plans.
int RadarProcessor::FrameSettings::elevationFfts() const
{
    return replay_mode ? kElevationFftsReplay : kElevationFftsLive;
}

bool RadarProcessor::FrameSettings::watches(int range_idx, int doppler_idx) const
{
    return debug_single_detection && range_idx == debug_range_idx && doppler_idx == debug_doppler_idx;
}

RadarProcessor::FrameSettings RadarProcessor::readFrameSettings() const
{
    const auto& config = app.config();
    // The values are matched to the FrameSettings members by position, so both orders must change
    // together. Swapping two neighbouring bools would still compile.
    return {config.getInt("rvc_max_clusters"),
            config.getInt("rvc_protocol"),
            config.getInt("debug_save_im_data"),
            config.getBool("replay_mode"),
            config.getBool("peak_pruning"),
            config.getBool("peak_pruning_alt"),
            config.getBool("radar_vel_corr"),
            config.getBool("csv"),
            config.getBool("debug_timing"),
            config.getBool("debug_mode"),
            config.getBool("debug_stages"),
            config.getBool("debug_alternate_chain"),
            config.getBool("debug_save_detection_data"),
            config.getBool("debug_single_detection"),
            config.getInt("debug_range_idx"),
            config.getInt("debug_doppler_idx"),
            static_cast<float>(config.getDouble("velocity_bin_size")),
            static_cast<float>(config.getDouble("range_bin_size")),
            static_cast<float>(config.getDouble("range_corr"))};
}

int RadarProcessor::runSignalChain(uint32_t* raw, const std::chrono::system_clock::time_point& frame_time)
{
    Stopwatch frame_watch;
    frame_watch.start();
    const FrameSettings s = readFrameSettings();
    StageLaps laps(stage_ms);

    handOffFrame(raw, frame_time, s);
    laps.lap(FrameStage::HandOff);
    runRangeDoppler(raw, s);
    laps.lap(FrameStage::RangeDoppler);
    uint32_t stored = 0;
    int watched = 0;
    const uint32_t n = runCfarAndPruning(s, stored, watched);
    laps.lap(FrameStage::CfarAndPruning);
    // Nothing is published and no CSV rows are written on this path.
    if (n == 0) {
        return endFrameWithoutDetections(s.peak_pruning_alt);
    }
    runAngles(n, stored, watched, s);
    laps.lap(FrameStage::Angles);
    convertDetections(n, s);
    // Protocol 1 sends the points before the correction, protocol 2 after it, protocol 3 never.
    const bool publish_before = !s.radar_vel_corr || s.rvc_protocol == 1;
    // With the correction off, the points go out here under any protocol, as no corrected set will
    // follow. With it on, protocol 1 goes out here and protocol 2 waits until correctVelocities
    // has run.
    if (publish_before) {
        publishDetections(n, frame_time);
    }
    // Publishing early is therefore counted as conversion time, not publication time.
    laps.lap(FrameStage::Conversion);
    if (s.radar_vel_corr) {
        correctVelocities(n, s);
    }
    laps.lap(FrameStage::VelocityCorrection);
    if (s.radar_vel_corr && s.rvc_protocol == 2) {
        publishDetections(n, frame_time);
    }
    laps.lap(FrameStage::Publication);
    writeCsvRows(n, s);
    laps.lap(FrameStage::Csv);

    // Must come after the last use of d_detections, which it zeroes.
    finishFrame();
    const float ms = frame_watch.stop();
    logger->information(
        Poco::format("Frame %u process time: %fms - %u detections", frame_counter, static_cast<double>(ms), n));
    ++frame_counter;
    return 0;
}

// The number stamped here matches the one in dump names and CSV rows, because frame_counter is
// raised at the end of runSignalChain.
void RadarProcessor::handOffFrame(uint32_t* raw, const std::chrono::system_clock::time_point& frame_time,
                                  const FrameSettings& s)
{
    StageScope stage(*this, s, "Metadata");
    frame_metadata.timestamp = frame_time;
    frame_metadata.frame_number = frame_counter;
    stage.dump("log/debug-%d-raw.bin", raw, frame_size);
}

void RadarProcessor::writeCsvRows(uint32_t n, const FrameSettings& s)
{
    if (s.csv) {
        // Queued device work must finish before the host reads h_detections.
        CHECK_CUDA(cudaDeviceSynchronize());
        appendDetectionRows(frame_counter, h_detections, n);
        appendFrameRow(frame_counter, &frame_metadata);
    }
}

// Zeroes the records because compactDetections fills just part of each one. Stream 15 exists only
// if detection_limit is at least 8, as setUpChain creates twice that many. The wait keeps the
// clear from overlapping the next frame's writes.
void RadarProcessor::finishFrame()
{
    CHECK_CUDA(cudaMemsetAsync(d_detections, 0, detection_limit * sizeof(detection), streams[15]));
    CHECK_CUDA(cudaDeviceSynchronize());
}

// The detection records need no clearing here, since compaction wrote none. The wait completes the
// asynchronous CFAR clears before the next frame, and 0 marks an empty frame as a normal result.
int RadarProcessor::endFrameWithoutDetections(bool peak_pruning_alt)
{
    clearCfarBuffers(peak_pruning_alt);
    CHECK_CUDA(cudaDeviceSynchronize());
    return 0;
}
