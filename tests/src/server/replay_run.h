#pragma once
// One replay of a generated recording through the real dsp_server, inside the test process's
// private network, with everything the run leaves behind: exit code, console text, the point
// clouds received (by frame index) and the CSV rows.

#include <kelvaro_radar_api_core/point_cloud_packet.h>

#include <complex>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "recording_generator/ego_motion.h"
#include "recording_generator/scene_model.h"

struct ReceivedFrame {
    uint64_t timestamp = 0;
    uint16_t position_id = 0;
    uint16_t expected = 0;
    std::vector<kelvaro_radar_point> points;  // in datagram order
};

struct CsvRow {
    std::vector<std::string> fields;
    double number(std::size_t column) const { return std::stod(fields.at(column)); }
};

struct ReplayResult {
    int exit_code = -1;
    std::string console;
    std::map<uint32_t, ReceivedFrame> frames;
    std::vector<CsvRow> detection_rows;  // without the header
    std::vector<CsvRow> frame_rows;      // without the header
};

// Writes "<dir>/rec.raw" with one frame per scene (targets may differ per frame), its timestamps
// file (frame k at start_ns + k x 100 ms) and "<dir>/peakval.txt" that calibrates the channel gains
// away (none given: every channel's gain is 1).
void writeRecording(const std::filesystem::path& dir,
                    const std::vector<std::vector<kelvaro::recording::Target>>& scenes, uint64_t start_ns,
                    double noise = 10, const std::vector<std::complex<double>>& channel_gains = {});

// One scene per frame of a sensor moving through `scene`, frames 100 ms apart.
std::vector<std::vector<kelvaro::recording::Target>> framesOf(const kelvaro::recording::EgoMotionScene& scene,
                                                              int frames);

// Runs dsp_server in dir on rec.raw with --csv and the given extra arguments.
ReplayResult replay(const std::filesystem::path& dir, const std::vector<std::string>& extra_arguments);

// Runs a dsp_server program (arguments[0], with its arguments) in dir. With interrupt set, the
// program gets SIGINT once the first point cloud has arrived.
ReplayResult runServer(const std::filesystem::path& dir, std::vector<std::string> arguments, bool interrupt = false);
