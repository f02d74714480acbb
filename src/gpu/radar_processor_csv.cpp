/*
 * Writes two CSV logs, one row per detection and one row per frame. openCsvFiles truncates both
 * files and writes their headers, the append methods add rows as frames complete, and
 * closeCsvFiles ends the logs. Both streams are members shared by these methods, and a stream that
 * could not be opened does not stop the processor.
 */
#include "gpu/radar_processor.h"

#include <date/date.h>

#include <Poco/Format.h>

int RadarProcessor::openCsvFiles()
{
    auto& config = app.config();
    if (!config.getBool("csv")) {
        return 0;
    }
    // The reference member makes the loop below open the processor's own streams.
    struct CsvFile {
        std::ofstream& stream;
        std::string path;
        const char* header;
    };
    CsvFile files[] = {
        {frames_csv, config.getString("frames_fname"),
         "Frame_Number,Radar_Serial_Number,Range_Mode,Range_Bin_Size_m,Num_Detections,Num_Static_Points,"
         "Num_Clusters,vs_x,vs_y,vs_xy_mag,vs_alpha,Car_Velocity,Car_Yaw_Rate,Car_Turn_Radius,Timestamp"},
        {detections_csv, config.getString("detections_fname"),
         "Frame,Range (m),Velocity (m/s),Ground Velocity (m/s),X Position (m),Y Position (m),Z Position (m),"
         "SNR (dB),Azimuth (deg),Elevation (deg),Range Idx,Doppler Idx,Velocity Idx,Azimuth Idx,Elevation Idx,"
         "Cluster Number"},
    };
    for (auto& file : files) {
        file.stream.open(file.path, std::ios::out | std::ios::trunc);
        if (!file.stream.is_open()) {
            logger->error(Poco::format("Cannot open CSV file: %s", file.path));
            // The other file is still tried, and the method still returns 0, so a failure shows in
            // the log alone.
            continue;
        }
        file.stream << file.header << std::endl;
    }
    return 0;
}

int RadarProcessor::closeCsvFiles()
{
    // Calling close() on a stream that is not open would set its failbit.
    if (frames_csv.is_open()) {
        frames_csv.close();
    }
    if (detections_csv.is_open()) {
        detections_csv.close();
    }
    return 0;
}

// No open check is needed: output to a stream that failed to open is discarded. The field order
// must match the 16 header columns in openCsvFiles. The std::endl flushes every row, so finished
// rows survive a crash of the process.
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

// Both range settings are read before the open check, so their keys must exist even when no file
// is open.
void RadarProcessor::appendFrameRow(uint32_t frame, const struct frame_metadata* metadata)
{
    auto& config = app.config();
    const std::string range = config.getString("range");
    const float bin_size = static_cast<float>(config.getDouble("range_bin_size"));
    if (!frames_csv.is_open()) {
        return;
    }
    using date::operator<<;
    // The cast to nanoseconds fixes the printed fraction at nine digits, whatever the system
    // clock's own resolution.
    const auto timestamp = std::chrono::time_point_cast<std::chrono::nanoseconds>(metadata->timestamp);
    frames_csv << frame << ",serial," << range << ',' << bin_size << ','
               << static_cast<int32_t>(metadata->num_detections) << ',' << metadata->num_static_points << ','
               << metadata->num_clusters << ',' << metadata->vs_x << ',' << metadata->vs_y << ',' << metadata->vs_xy_mag
               << ',' << metadata->vs_alpha << ',' << metadata->car_velocity << ',' << metadata->car_yaw_rate << ','
               << metadata->car_turn_radius << ',' << timestamp << std::endl;
}
