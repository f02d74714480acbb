/*
 * Turns the detections of a frame from bin indexes into physical values and hands them to the
 * point cloud publisher. convertDetections copies the device records to h_detections, completes
 * them there and mirrors them into h_polar_results, then clears the angle buffers. The velocity
 * correction works on those converted host records, so it comes after the conversion, and
 * publishDetections sends whatever h_polar_results holds at that moment.
 */
#include "frame_stage_scope.h"
#include "gpu/radar_processor.h"
#include "kernels/chain_geometry.h"
#include "kernels/device_tables.h"
#include "publisher/point_cloud_publisher.h"
#include "utils/angle_units.h"
#include "utils/cuda_check.h"

#include <cmath>
#include <cstdio>

void RadarProcessor::convertDetections(uint32_t n, const FrameSettings& s)
{
    StageScope stage(*this, s, "Publish UDP Detections");
    // The host arrays have room for detection_limit records, so n must not exceed that.
    CHECK_CUDA(cudaMemcpy(h_detections, d_detections, n * sizeof(detection), cudaMemcpyDeviceToHost));
    for (uint32_t i = 0; i < n; ++i) {
        detection& d = h_detections[i];
        // With a bin size of 0.2 and a correction of 1.0, range index 100 becomes 100 * 0.2 - 1.0
        // = 19.0.
        d.range = static_cast<float>(d.range_idx) * s.range_bin_size - s.range_corr;
        d.azimuth = fov_az_scale_array[d.azimuth_idx];
        d.elevation = fov_el_scale_array[d.elevation_idx];
        d.velocity = static_cast<float>(d.velocity_idx - kVelocityIdxOfZero) * s.velocity_bin_size;
        const float cos_el = std::cos(trigRadians(d.elevation));
        d.x = d.range * std::cos(trigRadians(d.azimuth)) * cos_el;
        // The negated azimuth makes y negative for positive azimuths: range 10, azimuth 30 degrees
        // and elevation 0 give x 8.66, y -5, z 0. runVelocityCorrection relies on this sign when
        // it recovers the azimuth.
        d.y = d.range * std::sin(trigRadians(-d.azimuth)) * cos_el;
        d.z = d.range * std::sin(trigRadians(d.elevation));

        polar_point_t& p = h_polar_results[i];
        p.id = d.id;
        p.range = d.range;
        p.azimuth = pointCloudRadians(d.azimuth);
        p.elevation = pointCloudRadians(d.elevation);
        p.velocity = d.velocity;
        p.snr = d.snr;
        // Provisional: runVelocityCorrection overwrites it in both arrays when it gets to its end.
        p.ground_velocity = d.ground_velocity;

        if (s.watches(d.range_idx, d.doppler_idx)) {
            std::printf("# r[%d]=%.3f d[%d] vel[%d]=%.3f az[%d]=%.3f el[%d]=%.3f, snr=%.3f\n", d.range_idx,
                        static_cast<double>(d.range), d.doppler_idx, d.velocity_idx, static_cast<double>(d.velocity),
                        d.azimuth_idx, static_cast<double>(d.azimuth), d.elevation_idx,
                        static_cast<double>(d.elevation), static_cast<double>(d.snr));
        }
    }
    clearAngleBuffers(n, s);
}

void RadarProcessor::clearAngleBuffers(uint32_t n, const FrameSettings& s)
{
    const std::size_t cplx = sizeof(cufftComplex);
    // Only the rows that n detections can have used are cleared, not the whole allocation.
    const std::size_t rows = static_cast<std::size_t>(n) * kHypotheses;
    const std::size_t el_rows = rows * static_cast<std::size_t>(s.elevationFfts());
    // These clears are only queued, on streams of their own; a later reader or writer of the
    // buffers has to synchronize first, as correctVelocities does.
    CHECK_CUDA(cudaMemsetAsync(d_az_pre, 0, rows * kAngleFftSize * cplx, streams[8]));
    CHECK_CUDA(cudaMemsetAsync(d_el_pre, 0, el_rows * kAngleFftSize * cplx, streams[9]));
    CHECK_CUDA(cudaMemsetAsync(d_el_fft, 0, el_rows * kAngleFftSize * cplx, streams[10]));
    CHECK_CUDA(cudaMemsetAsync(d_el_fft_sum, 0, rows * kAngleFftSize * sizeof(float), streams[11]));
    CHECK_CUDA(cudaMemsetAsync(d_az_fft_max, 0, rows * sizeof(float), streams[12]));
    CHECK_CUDA(cudaMemsetAsync(d_el_fft_max, 0, rows * sizeof(float), streams[13]));
    CHECK_CUDA(
        cudaMemsetAsync(d_clusters, 0, static_cast<std::size_t>(s.rvc_max_clusters) * sizeof(cluster), streams[14]));
}

void RadarProcessor::publishDetections(uint32_t n, const std::chrono::system_clock::time_point& frame_time)
{
    // The count is narrowed to 16 bits, so n must stay at or below 65535.
    publishPointCloud(h_polar_results, static_cast<uint16_t>(n), position_id, frame_counter, frame_time);
}
