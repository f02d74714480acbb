/*
 * Writes a recording as two parallel files, raw samples and one text timestamp per frame, and
 * separately a text table of complex channel gains. The writer opens both files on construction
 * and appends to both for each frame. Buffered data may fail to reach the disk only at closing, so
 * call close after the last frame to learn of it.
 */
#include "recording_generator/recording_files.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "recording_generator/radar_layout.h"

namespace kelvaro::recording {
namespace {

std::runtime_error fileError(const char* what, const std::filesystem::path& path)
{
    return std::runtime_error(std::string(what) + " " + path.string() + ": " + std::strerror(errno));
}

std::FILE* openForWriting(const std::filesystem::path& path, const char* mode)
{
    std::FILE* f = std::fopen(path.c_str(), mode);
    if (!f)
        throw fileError("cannot create", path);
    return f;
}

}  // namespace

std::filesystem::path timestampsPathFor(const std::filesystem::path& raw_path)
{
    std::filesystem::path p = raw_path;
    // The extension is given without a dot because replace_extension inserts it: run.bin becomes
    // run.timestamps.
    return p.replace_extension("timestamps");
}

RecordingWriter::RecordingWriter(const std::filesystem::path& raw_path, std::uint64_t start_ns, std::uint64_t period_ns)
    : raw_(openForWriting(raw_path, "wb")),
      timestamps_(openForWriting(timestampsPathFor(raw_path), "w")),
      raw_path_(raw_path),
      start_ns_(start_ns),
      period_ns_(period_ns)
{}

void RecordingWriter::writeFrame(const std::uint32_t* frame)
{
    if (std::fwrite(frame, sizeof(std::uint32_t), kSamplesPerFrame, raw_.get()) != kSamplesPerFrame)
        throw fileError("cannot write", raw_path_);
    // Computed from the frame count, not accumulated: start 1000 and period 50 give 1100 when
    // frames_ is 2.
    if (std::fprintf(timestamps_.get(), "%llu\n", (unsigned long long)(start_ns_ + frames_ * period_ns_)) < 0)
        throw fileError("cannot write", timestampsPathFor(raw_path_));
    ++frames_;
}

void RecordingWriter::close()
{
    if (!raw_)
        return;
    // Releasing first leaves raw_ null, which turns a second close into a no-op. Both files are
    // closed before either result is checked, so a failure on one does not leave the other open.
    const bool raw_ok = std::fclose(raw_.release()) == 0;
    const bool timestamps_ok = std::fclose(timestamps_.release()) == 0;
    if (!raw_ok)
        throw fileError("cannot write", raw_path_);
    if (!timestamps_ok)
        throw fileError("cannot write", timestampsPathFor(raw_path_));
}

void writePeakValFile(const std::filesystem::path& path, const std::vector<std::complex<double>>& channel_gains)
{
    if (!channel_gains.empty() && channel_gains.size() != std::size_t(kChannels))
        throw std::invalid_argument("channel gains must cover all 192 channels");
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(openForWriting(path, "w"), std::fclose);
    for (int row = 0; row < kChannels / 16; ++row) {
        for (int column = 0; column < 16; ++column) {
            const int channel = 16 * row + kPeakValFileColumnToChannelColumn[column];
            const std::complex<double> p = channel_gains.empty() ? 1.0 : channel_gains[channel];
            std::fprintf(file.get(), "%s(%.9g,%.9g)", column ? ":" : "", p.real(), p.imag());
        }
        std::fputc('\n', file.get());
    }
    // The stream's error flag is sticky, so one check after flushing covers the unchecked prints
    // in the loop.
    if (std::fflush(file.get()) != 0 || std::ferror(file.get()))
        throw fileError("cannot write", path);
}

}  // namespace kelvaro::recording
