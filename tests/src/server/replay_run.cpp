/*
 * Builds the input of a dsp_server run and collects what the run leaves behind. writeRecording()
 * synthesizes the raw frames and the matching calibration file, and framesOf() supplies its scenes
 * for a moving sensor. replay() only assembles a command line for runServer(), which starts the
 * program while a second thread stores incoming datagrams. Decoding waits until the process has
 * ended and that thread is joined, so the datagram list needs no lock. Datagrams are then merged
 * by frame index, and the CSV files are read last.
 */
#include "replay_run.h"

#include "support/child_process.h"
#include "support/datagram_socket.h"

#include "recording_generator/frame_synthesizer.h"
#include "recording_generator/radar_layout.h"
#include "recording_generator/recording_files.h"

#include <kelvaro_radar_api_core/protocol_fields.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace kelvaro::recording;

void writeRecording(const fs::path& dir, const std::vector<std::vector<Target>>& scenes, uint64_t start_ns,
                    double noise, const std::vector<std::complex<double>>& channel_gains)
{
    SynthesisSettings settings;
    settings.noise_sigma = noise;
    settings.channel_gains = channel_gains;
    settings.threads = 4;
    RecordingWriter writer(dir / "rec.raw", start_ns, 100000000);
    // The array starts uninitialised and is reused for every scene, so each frame's content rests
    // on synthesize() filling it before writeFrame().
    std::unique_ptr<uint32_t[]> frame(new uint32_t[kSamplesPerFrame]);
    for (std::size_t k = 0; k < scenes.size(); ++k) {
        FrameSynthesizer(scenes[k], settings).synthesize(k, frame.get());
        writer.writeFrame(frame.get());
    }
    writer.close();
    writePeakValFile(dir / "peakval.txt", channel_gains);
}

std::vector<std::vector<Target>> framesOf(const EgoMotionScene& scene, int frames)
{
    std::vector<std::vector<Target>> scenes;
    for (int k = 0; k < frames; ++k) {
        // The step of 0.1 s has to match the 100000000 ns between timestamps in writeRecording():
        // frame 3 shows the scene at 0.3 s.
        scenes.push_back(targetsAt(scene, 0.1 * k));
    }
    return scenes;
}

namespace {

// A missing or empty file gives no rows. An empty field between commas is kept, but one after a
// trailing comma is not: "a,,b" gives three fields, "a," gives one.
std::vector<CsvRow> readCsv(const fs::path& path)
{
    std::vector<CsvRow> rows;
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        CsvRow row;
        std::stringstream fields(line);
        for (std::string field; std::getline(fields, field, ',');) {
            row.fields.push_back(field);
        }
        rows.push_back(row);
    }
    return rows;
}

// A frame may span several datagrams: the first creates the map entry, later ones append their
// points and overwrite the header values. Packets failing the check are dropped.
void addDatagram(std::map<uint32_t, ReceivedFrame>& frames, const std::vector<uint8_t>& d)
{
    if (kelvaro_check_radar_point_cloud_packet(d.data(), d.size()) != 0) {
        return;
    }
    const auto* h = reinterpret_cast<const kelvaro_radar_point_cloud_packet_header*>(d.data());
    ReceivedFrame& frame = frames[kelvaro_get_protocol_field_uint32_t(h->frame_index)];
    frame.timestamp = kelvaro_get_protocol_field_uint64_t(h->timestamp);
    frame.position_id = kelvaro_get_protocol_field_uint16_t(h->radar_position_id);
    frame.expected = kelvaro_get_protocol_field_uint16_t(h->num_points_expected);
    const uint16_t count = kelvaro_get_protocol_field_uint16_t(h->num_points_in_packet);
    for (uint16_t j = 0; j < count; ++j) {
        const uint8_t* p = d.data() + KELVARO__RADAR_POINT_CLOUD_HEADER_SIZE + KELVARO__RADAR_POINT_SIZE * j;
        frame.points.push_back({kelvaro_get_protocol_field_float(p), kelvaro_get_protocol_field_float(p + 4),
                                kelvaro_get_protocol_field_float(p + 8), kelvaro_get_protocol_field_float(p + 12),
                                kelvaro_get_protocol_field_float(p + 16), kelvaro_get_protocol_field_float(p + 20)});
    }
}

}  // namespace

ReplayResult replay(const fs::path& dir, const std::vector<std::string>& extra_arguments)
{
    std::vector<std::string> arguments = {DSP_SERVER_BINARY, "--rawfile=rec.raw", "--peakval=peakval.txt", "--csv"};
    arguments.insert(arguments.end(), extra_arguments.begin(), extra_arguments.end());
    return runServer(dir, arguments);
}

// Needs at least the program in arguments. If the socket fails, nothing is started and exit_code
// stays -1.
ReplayResult runServer(const fs::path& dir, std::vector<std::string> arguments, bool interrupt)
{
    ReplayResult result;
    DatagramSocket socket;
    if (!socket.ok()) {
        return result;
    }
    std::atomic<bool> server_done{false};
    std::atomic<std::size_t> received{0};
    std::vector<std::vector<uint8_t>> datagrams;
    std::thread receiver([&] {
        for (;;) {
            // The thread returns only when a receive comes back empty after server_done is set, so
            // datagrams still queued at the server's exit are collected.
            auto d = socket.receive(200);
            if (!d.empty()) {
                datagrams.push_back(std::move(d));
                ++received;
            } else if (server_done.load()) {
                return;
            }
        }
    });

    const fs::path console = dir / "console.txt";
    const int console_fd = open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t pid =
        startProcess(arguments.front(), {arguments.begin() + 1, arguments.end()}, dir.string(), console_fd);
    close(console_fd);
    int status = 0;
    bool exited = false;
    if (interrupt) {
        // Interrupted after a minute at the latest, so a server that publishes nothing still ends.
        for (int tick = 0; tick < 600 && received.load() == 0 && !exited; ++tick) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            // WNOHANG yields 0 while the server runs and its pid once it is reaped. After that the
            // pid must be neither signalled nor waited for again, hence the checks of exited
            // below.
            exited = waitpid(pid, &status, WNOHANG) == pid;
        }
        if (!exited) {
            kill(pid, SIGINT);
        }
    }
    if (!exited) {
        waitpid(pid, &status, 0);
    }
    server_done.store(true);
    receiver.join();

    result.exit_code = exitCodeOf(status);
    std::ifstream text(console);
    result.console.assign(std::istreambuf_iterator<char>(text), std::istreambuf_iterator<char>());
    for (const auto& d : datagrams) {
        addDatagram(result.frames, d);
    }
    result.detection_rows = readCsv(dir / "gpu-detections.csv");
    result.frame_rows = readCsv(dir / "gpu-frames.csv");
    return result;
}
