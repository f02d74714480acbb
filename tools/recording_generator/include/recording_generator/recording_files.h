#pragma once

// The files of a recording as dsp_server replays them: raw frames back to back, a companion
// "<name>.timestamps" with one frame time per line, and the peak-value calibration file.

#include <complex>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

namespace kelvaro::recording {

// run1.raw -> run1.timestamps; a name without extension gains one.
std::filesystem::path timestampsPathFor(const std::filesystem::path& raw_path);

class RecordingWriter {
public:
    // Frame k is stamped start_ns + k x period_ns (nanoseconds since the Unix epoch). Throws
    // std::runtime_error when a file cannot be created.
    RecordingWriter(const std::filesystem::path& raw_path, std::uint64_t start_ns, std::uint64_t period_ns);

    // Appends one whole frame (kSamplesPerFrame samples) and its timestamp line.
    void writeFrame(const std::uint32_t* frame);
    // Flushes and closes both files; throws when a write failed.
    void close();

    std::uint64_t framesWritten() const { return frames_; }

private:
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    using File = std::unique_ptr<std::FILE, FileCloser>;

    File raw_;
    File timestamps_;
    std::filesystem::path raw_path_;
    std::uint64_t start_ns_;
    std::uint64_t period_ns_;
    std::uint64_t frames_ = 0;
};

// Writes the peak value each channel answers a calibration target with: 12 lines of 16 "(re,im)"
// fields joined by ":", columns in the file's receiver order. dsp_server divides every value into the
// first one, so a channel gain written here is undone by its calibration. Empty gains mean 1 everywhere.
void writePeakValFile(const std::filesystem::path& path, const std::vector<std::complex<double>>& channel_gains);

}  // namespace kelvaro::recording
