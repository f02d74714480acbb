/*
 * Checks the files of a recording: raw frames, the timestamps next to them and the table of
 * channel gains. The writer takes a path, a start time and a period, appends a frame and a
 * timestamp line per call and is closed before the files are read back. The gain tests split the
 * text into rows and fields and compare each with the channel it should hold.
 */
#include <gtest/gtest.h>

#include <complex>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "recording_generator/radar_layout.h"
#include "recording_generator/recording_files.h"
#include "support/temp_dir.h"

using namespace kelvaro::recording;
namespace fs = std::filesystem;

namespace {

// A separator at the very end yields no empty last part, so a file that ends in a newline still
// gives one entry per line. Empty parts in the middle are kept.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    return parts;
}

}  // namespace

TEST(RecordingFiles, TimestampsCompanionReplacesTheExtension)
{
    // Only the last extension is replaced, so a.b.raw keeps its .b, and a name without an
    // extension gets one added.
    EXPECT_EQ(timestampsPathFor("run1.raw"), fs::path("run1.timestamps"));
    EXPECT_EQ(timestampsPathFor("/data/a.b.raw"), fs::path("/data/a.b.timestamps"));
    EXPECT_EQ(timestampsPathFor("/data/rec"), fs::path("/data/rec.timestamps"));
}

TEST(RecordingFiles, FramesGoBackToBackWithOneTimestampLineEach)
{
    TempDir dir;
    const fs::path raw = dir.path() / "rec.raw";
    RecordingWriter writer(raw, 1700000000123456789ull, 50000000);
    std::vector<std::uint32_t> frame(kSamplesPerFrame);
    for (std::uint32_t k = 0; k < 3; ++k) {
        // Each frame is filled with a value of its own, so a frame that is missing, repeated or
        // shifted shows up when it is read back.
        std::fill(frame.begin(), frame.end(), 0xA0000000u + k);
        writer.writeFrame(frame.data());
    }
    // Closing first makes sure that buffered data is in the files before their sizes and contents
    // are checked.
    writer.close();
    EXPECT_EQ(writer.framesWritten(), 3u);

    EXPECT_EQ(fs::file_size(raw), 3 * kFrameBytes);
    std::ifstream in(raw, std::ios::binary);
    for (std::uint32_t k = 0; k < 3; ++k)
        for (std::size_t offset : {std::size_t(0), kFrameBytes - 4}) {
            in.seekg(std::streamoff(k * kFrameBytes + offset));
            std::uint32_t sample = 0;
            in.read(reinterpret_cast<char*>(&sample), 4);
            EXPECT_EQ(sample, 0xA0000000u + k) << "frame " << k << " offset " << offset;
        }
    // Line k holds start + k x period, so the stamps rise by 50000000 ns.
    EXPECT_EQ(readWholeFile(dir.path() / "rec.timestamps"),
              "1700000000123456789\n1700000000173456789\n1700000000223456789\n");
}

TEST(RecordingFiles, UncreatableFilesAreReported)
{
    TempDir dir;
    // The writer has to fail in its constructor, before a frame is handed over.
    EXPECT_THROW(RecordingWriter(dir.path() / "missing" / "rec.raw", 0, 1), std::runtime_error);
    EXPECT_THROW(writePeakValFile(dir.path() / "missing" / "peakval.txt", {}), std::runtime_error);
}

TEST(RecordingFiles, DefaultPeakValFileHoldsOnesIn12RowsOf16)
{
    TempDir dir;
    // An empty gain list stands for a gain of 1 on all 192 channels.
    writePeakValFile(dir.path() / "pv.txt", {});
    const std::vector<std::string> lines = split(readWholeFile(dir.path() / "pv.txt"), '\n');
    ASSERT_EQ(lines.size(), 12u);
    for (const std::string& line : lines) {
        const std::vector<std::string> fields = split(line, ':');
        ASSERT_EQ(fields.size(), 16u) << line;
        for (const std::string& f : fields)
            EXPECT_EQ(f, "(1,0)");
    }
}

TEST(RecordingFiles, PeakValFileListsTheReceiversOfAwr1ToAwr4)
{
    std::vector<std::complex<double>> gains(kChannels);
    // Real and imaginary part both encode the channel number, so swapped columns or parts can't go
    // unnoticed.
    for (int c = 0; c < kChannels; ++c)
        gains[c] = {double(c), -0.5 * c};
    TempDir dir;
    writePeakValFile(dir.path() / "pv.txt", gains);

    // File columns hold the receivers of /dev/awr1, /dev/awr2, /dev/awr3, /dev/awr4, which are capture
    // slots 1, 3, 2 and 0.
    const int channel_column[16] = {4, 5, 6, 7, 12, 13, 14, 15, 8, 9, 10, 11, 0, 1, 2, 3};
    const std::vector<std::string> lines = split(readWholeFile(dir.path() / "pv.txt"), '\n');
    ASSERT_EQ(lines.size(), 12u);
    for (int row = 0; row < 12; ++row) {
        const std::vector<std::string> fields = split(lines[row], ':');
        ASSERT_EQ(fields.size(), 16u);
        for (int column = 0; column < 16; ++column) {
            // A row is one chirp with its 16 channels. Row 11, column 15 is channel 16 x 11 + 3 =
            // 179, written with the gain (179, -89.5).
            const int channel = 16 * row + channel_column[column];
            const std::string& f = fields[column];
            ASSERT_TRUE(f.size() > 2 && f.front() == '(' && f.back() == ')') << f;
            const std::size_t comma = f.find(',');
            EXPECT_DOUBLE_EQ(std::atof(f.substr(1, comma - 1).c_str()), channel) << "row " << row << " col " << column;
            // The closing bracket is still in this substring, and atof stops there.
            EXPECT_DOUBLE_EQ(std::atof(f.substr(comma + 1).c_str()), -0.5 * channel);
        }
    }
}
