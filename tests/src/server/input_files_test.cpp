// dsp_server on input files that are not what they should be: a FIFO or a device where a recording,
// its timestamps or the calibration file belongs, and files cut short. Every run has a deadline and
// a memory ceiling, so that a blocked open or an endless read fails the test instead of stalling the
// suite or the machine. Each test runs in its own private network namespace (root needed, skipped
// otherwise) and scratch directory.

#include "replay_run.h"
#include "support/case_name.h"
#include "support/child_process.h"
#include "support/private_network_fixture.h"

#include "recording_generator/radar_layout.h"
#include "recording_generator/recording_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

namespace fs = std::filesystem;
using kelvaro::recording::kFrameBytes;
using kelvaro::recording::Target;

namespace {

// Generous: a run that is refused ends within a second, a replay of a frame or two within a few
// (many more under the sanitizers).
const ChildLimits kLimits{std::chrono::seconds(90), std::size_t{8} << 30};

const std::vector<Target> kScene = {{12.0, 1.6, -30.0, 0.0, 40, 0}, {50.0, 24.0, 15.0, -3.0, 40, 0}};

std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (auto pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1)) {
        ++count;
    }
    return count;
}

std::size_t csvRows(const fs::path& path)
{
    std::ifstream in(path);
    std::size_t lines = 0;
    for (std::string line; std::getline(in, line);) {
        ++lines;
    }
    return lines == 0 ? 0 : lines - 1;
}

void writeBytes(const fs::path& path, std::size_t count)
{
    std::ofstream(path, std::ios::binary) << std::string(count, '\0');
}

void makeFifo(const fs::path& path)
{
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path;
}

ProcessResult runDspServer(const fs::path& dir, const std::vector<std::string>& args)
{
    return runProcess(DSP_SERVER_BINARY, args, dir.string(), kLimits);
}

struct InputCase {
    const char* what;
    std::vector<std::string> args;
    int exit_code;
    std::vector<std::string> shown;  // each exactly once
};

const std::vector<InputCase> kCases = {
    {"raw file that is a FIFO",
     {"--rawfile=fifo.raw", "--peakval=peakval.txt"},
     66,
     {"Unable to open raw data file: fifo.raw", "Application exit..."}},
    {"calibration file that is a FIFO",
     {"--rawfolder=empty", "--peakval=fifo.txt"},
     78,
     {"Cannot read peakval file: fifo.txt", "Error initializing RadarProcessor"}},
    {"calibration file that reads without end",
     {"--rawfolder=empty", "--peakval=/dev/zero"},
     78,
     {"Cannot read peakval file: /dev/zero", "Error initializing RadarProcessor"}},
    {"calibration file cut in half",
     {"--rawfolder=empty", "--peakval=half.txt"},
     0,
     {"Only 96 of 192 values in peakval file half.txt: the other channels are not calibrated", "Application exit..."}},
    {"recording shorter than a frame",
     {"--rawfile=short.raw", "--peakval=peakval.txt"},
     0,
     {"No timestamps file found", "Raw data file short.raw ends in a partial frame: 1000 bytes not processed"}},
    // The last text shows that no other warning names the file.
    {"empty recording",
     {"--rawfile=empty.raw", "--peakval=peakval.txt"},
     0,
     {"No timestamps file found", "Raw data file empty.raw is empty: it holds no frame", "Raw data file empty.raw "}},
    {"timestamps file that is a FIFO",
     {"--rawfile=piped.raw", "--peakval=peakval.txt"},
     0,
     {"Unable to open timestamps file: piped.timestamps, frame times taken from the clock",
      "Raw data file piped.raw ends in a partial frame: 1000 bytes not processed"}},
    {"timestamps file that reads without end",
     {"--rawfile=zeros.raw", "--peakval=peakval.txt"},
     0,
     {"Unable to open timestamps file: zeros.timestamps, frame times taken from the clock",
      "Raw data file zeros.raw ends in a partial frame: 1000 bytes not processed"}},
};

class InputFiles : public PrivateNetworkTest, public testing::WithParamInterface<InputCase> {
protected:
    void SetUp() override
    {
        PrivateNetworkTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        kelvaro::recording::writePeakValFile(dir / "peakval.txt", {});
        std::ifstream full(dir / "peakval.txt");
        std::ofstream half(dir / "half.txt");
        std::string line;
        for (int row = 0; row < 6 && std::getline(full, line); ++row) {
            half << line << '\n';
        }
        fs::create_directory(dir / "empty");
        makeFifo(dir / "fifo.raw");
        makeFifo(dir / "fifo.txt");
        for (const char* raw : {"short.raw", "piped.raw", "zeros.raw"}) {
            writeBytes(dir / raw, 1000);
        }
        writeBytes(dir / "empty.raw", 0);
        makeFifo(dir / "piped.timestamps");
        fs::create_symlink("/dev/zero", dir / "zeros.timestamps");
    }
};

TEST_P(InputFiles, ExitCodeAndMessages)
{
    const InputCase& c = GetParam();
    const ProcessResult result = runDspServer(dir, c.args);
    EXPECT_EQ(result.exit_code, c.exit_code) << result.output;
    for (const auto& text : c.shown) {
        EXPECT_EQ(occurrences(result.output, text), 1u) << "'" << text << "' in:\n" << result.output;
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, InputFiles, testing::ValuesIn(kCases), caseName<InputCase>);

// A file in a folder of recordings that holds none itself.
struct OddFileCase {
    const char* what;
    void (*make)(const fs::path&);
    std::string (*report)(const std::string& path);
};

const std::vector<OddFileCase> kOddFiles = {
    {"FIFO", [](const fs::path& path) { makeFifo(path); },
     [](const std::string& path) { return "Unable to open raw data file: " + path + "\n"; }},
    {"empty file", [](const fs::path& path) { writeBytes(path, 0); },
     [](const std::string& path) { return "Raw data file " + path + " is empty: it holds no frame\n"; }},
};

class InputFolder : public PrivateNetworkTest, public testing::WithParamInterface<OddFileCase> {};

// The recordings around the odd file are replayed; the odd file is reported once by name, a FIFO
// refused like a file that does not open, and neither ends the folder's replay.
TEST_P(InputFolder, TheOddFileAmongTheRecordingsIsReportedByName)
{
    const OddFileCase& c = GetParam();
    fs::create_directory(dir / "rec");
    writeRecording(dir / "rec", {kScene}, 0);
    fs::rename(dir / "rec" / "rec.raw", dir / "rec" / "a.raw");
    c.make(dir / "rec" / "b.raw");
    fs::create_hard_link(dir / "rec" / "a.raw", dir / "rec" / "c.raw");
    const ProcessResult result =
        runDspServer(dir, {"--rawfolder=rec", "--peakval=rec/peakval.txt", "--csv", "-Dpeak_pruning_range=120"});
    EXPECT_EQ(result.exit_code, 0) << result.output;
    const std::string folder = fs::canonical(dir / "rec").string();
    for (const std::string name : {"a.raw", "b.raw", "c.raw"}) {
        EXPECT_EQ(occurrences(result.output, "Processing file: " + folder + "/" + name + "\n"), 1u) << result.output;
    }
    EXPECT_EQ(occurrences(result.output, c.report(folder + "/b.raw")), 1u) << result.output;
    EXPECT_EQ(occurrences(result.output, "/b.raw"), 2u) << "named only where processed and reported:\n"
                                                        << result.output;
    EXPECT_EQ(csvRows(dir / "gpu-frames.csv"), 2u) << result.output;
    EXPECT_EQ(occurrences(result.output, "partial frame"), 0u) << "whole recordings leave nothing over";
}

INSTANTIATE_TEST_SUITE_P(Runs, InputFolder, testing::ValuesIn(kOddFiles), caseName<OddFileCase>);

using InputRecording = PrivateNetworkTest;

// Two and a half frames: two are processed, and the half frame left over is reported with its size.
TEST_F(InputRecording, APartialLastFrameIsReportedAndNotProcessed)
{
    writeRecording(dir, {kScene, kScene}, 0);
    std::ofstream(dir / "rec.raw", std::ios::binary | std::ios::app) << std::string(kFrameBytes / 2, '\0');
    const ReplayResult r = replay(dir, {"-Dpeak_pruning_range=120"});
    EXPECT_EQ(r.exit_code, 0) << r.console;
    EXPECT_EQ(r.frame_rows.size(), 2u) << r.console;
    EXPECT_EQ(occurrences(r.console, "Raw data file rec.raw ends in a partial frame: " +
                                         std::to_string(kFrameBytes / 2) + " bytes not processed"),
              1u)
        << r.console;
}

}  // namespace
