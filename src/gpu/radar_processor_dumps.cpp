#include "kernels/chain_geometry.h"
#include "radar_processor.h"

#include <date/date.h>

#include <Poco/Format.h>

#include <algorithm>
#include <vector>

int RadarProcessor::appendDetectionRows(uint32_t frame, const detection* detections, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        const detection& d = detections[i];
        detections_csv << frame << ',' << d.range << ',' << d.velocity << ',' << d.ground_velocity << ',' << d.x << ','
                       << d.y << ',' << d.z << ',' << d.snr << ',' << d.azimuth << ',' << d.elevation << ','
                       << d.range_idx << ',' << d.doppler_idx << ',' << d.velocity_idx << ',' << d.azimuth_idx << ','
                       << d.elevation_idx << ',' << d.cluster_number << std::endl;
    }
    return 0;
}

void RadarProcessor::appendFrameRow(uint32_t frame, const struct frame_metadata* metadata)
{
    auto& config = app.config();
    const std::string range = config.getString("range");
    const float bin_size = static_cast<float>(config.getDouble("range_bin_size"));
    if (!frames_csv.is_open()) {
        return;
    }
    using date::operator<<;
    const auto timestamp = std::chrono::time_point_cast<std::chrono::nanoseconds>(metadata->timestamp);
    frames_csv << frame << ",serial," << range << ',' << bin_size << ','
               << static_cast<int32_t>(metadata->num_detections) << ',' << metadata->num_static_points << ','
               << metadata->num_clusters << ',' << metadata->vs_x << ',' << metadata->vs_y << ','
               << metadata->vs_xy_mag << ',' << metadata->vs_alpha << ',' << metadata->car_velocity << ','
               << metadata->car_yaw_rate << ',' << metadata->car_turn_radius << ',' << timestamp << std::endl;
}

void RadarProcessor::saveDetectionsDump(const std::string& name, uint32_t count)
{
    // A sorted copy: the angle chain still needs the records in compaction order.
    std::vector<detection> sorted(d_detections, d_detections + detection_limit);
    std::sort(sorted.begin(), sorted.begin() + count,
              [](const detection& a, const detection& b) { return a.id < b.id; });
    writeBinaryFile(name, sorted.data(), detection_limit * static_cast<uint32_t>(sizeof(detection)));
}

void RadarProcessor::saveDetectionDumps(uint32_t count, int num_el_fft)
{
    const uint32_t row = kAngleFftSize * sizeof(cufftComplex);
    const uint32_t el_rows = kHypotheses * static_cast<uint32_t>(num_el_fft);
    for (uint32_t i = 0; i < count; ++i) {
        const detection& d = d_detections[i];
        auto name = [&](const char* what) {
            return Poco::format("log/debug-%d-%s-r%d-d%d.bin", static_cast<int>(frame_counter), std::string(what),
                                d.range_idx, d.doppler_idx);
        };
        const std::size_t az_offset = static_cast<std::size_t>(i) * kHypotheses * kAngleFftSize;
        const std::size_t el_offset = static_cast<std::size_t>(i) * el_rows * kAngleFftSize;
        saveDeviceBuffer(name("dc-bin-vals"), d_dc_bin_vals + static_cast<std::size_t>(i) * kHypotheses * channels,
                         kHypotheses * channels * static_cast<uint32_t>(sizeof(cufftComplex)));
        saveDeviceBuffer(name("az"), d_az_pre + az_offset, kHypotheses * row);
        saveDeviceBuffer(name("az-hann"), d_az_hann + az_offset, kHypotheses * row);
        saveDeviceBuffer(name("az-fft"), d_az_fft + az_offset, kHypotheses * row);
        saveDeviceBuffer(name("az-max"), d_az_fft_max + kHypotheses * i, kHypotheses * sizeof(float));
        saveDeviceBuffer(name("el"), d_el_pre + el_offset, el_rows * row);
        saveDeviceBuffer(name("el-fft"), d_el_fft + el_offset, el_rows * row);
        saveDeviceBuffer(name("el-sum"), d_el_fft_sum + az_offset, kHypotheses * kAngleFftSize * sizeof(float));
        saveDeviceBuffer(name("el-max"), d_el_fft_max + kHypotheses * i, kHypotheses * sizeof(float));
    }
}
