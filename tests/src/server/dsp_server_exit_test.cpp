/*
 * Runs the server as a separate process with many command lines and checks its exit code, its
 * messages and the files it leaves behind. A table of cases drives one parameterised test, whose
 * fixture prepares the same small set of inputs in a scratch directory that serves as the working
 * directory. Two further tests stand apart: one starts the server through a link beside a
 * directory named like its configuration file, the other runs the server class in a death-test
 * child with a CUDA or cuFFT call made to fail.
 */
#include "server/radar_server.h"
#include "support/child_process.h"
#include "support/scratch_directory.h"

#include "gpu_host/failure_injection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Must stay above kCases, which copies it while being initialised: objects in one source file are
// initialised in the order of their definitions.
const std::string kPeakval = KELVARO_PEAKVAL_FILE;

// A file that cannot be opened gives an empty vector, which the callers' size assertions then
// report.
std::vector<char> fileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads the float at the given index, counted in floats and not in bytes. Copying avoids any
// demand on the alignment of the buffer. The caller must have checked the size.
float floatAt(const std::vector<char>& bytes, std::size_t index)
{
    float value;
    std::memcpy(&value, bytes.data() + index * sizeof(float), sizeof(float));
    return value;
}

// Gives an empty string for a missing file, so a prefix check on the result fails instead of
// crashing.
std::string firstLine(const fs::path& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// The search resumes one character after each match, so overlapping matches count too: "aa" occurs
// twice in "aaa".
std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (auto pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1)) {
        ++count;
    }
    return count;
}

// One run of the server. Each text in shown must occur exactly once in the output, and check,
// which may be null, looks at the scratch directory after the process has ended.
struct ExitCase {
    const char* name;
    std::vector<std::string> args;
    int exit_code;
    std::vector<std::string> shown;
    std::function<void(const fs::path&)> check;
};

// Exit code 78 stands for a processor that cannot be initialised, a configuration file that is
// refused or an unknown option. 66 means that a raw file did not open, 64 that the raw folder is
// not a directory, and 70 that a property value did not parse. Relative names such as empty, plain
// or bad.txt refer to what the fixture creates.
const std::vector<ExitCase> kCases = {
    {"help",
     {"--help", "--bogus"},
     0,
     {"An application that processes radar data and emits detections via UDP.", "--rawfolder=value"},
     [](const fs::path& dir) { EXPECT_FALSE(fs::exists(dir / "log")) << "help builds no processor"; }},
    {"empty raw folder",
     {"--rawfolder", "empty", "--peakval", kPeakval},
     0,
     {"*** Kelvaro Roadway Guard Sensing (RGS) Radar Platform ***", "GPU Configuration:", "CUDA Device 0 Name",
      "CFAR Configuration:", "\tGuard Cells R/D\t\t\t 2 / 2",
      "Radar Cascade Configuration:", "Using " + kPeakval + " for intrinsic radar board calibration.",
      "Processing folder empty", "Application exit..."},
     [](const fs::path& dir) {
         // The log directory shows that a processor was built even though the folder held nothing
         // to replay. Without --csv no CSV file may appear.
         EXPECT_TRUE(fs::is_directory(dir / "log"));
         EXPECT_FALSE(fs::exists(dir / "gpu-frames.csv"));
     }},
    {"window dumps",
     {"--rawfolder", "empty", "--peakval", kPeakval, "-D", "debug_save_im_data=1"},
     0,
     {},
     [](const fs::path& dir) {
         const auto hamming = fileBytes(dir / "log/debug-hamming-window.bin");
         const auto hann = fileBytes(dir / "log/debug-hann-window.bin");
         // The sizes are asserted, not just expected, because floatAt below reads without a bounds
         // check. 131072 bytes are 32768 floats, or 128 rows of 256.
         ASSERT_EQ(hamming.size(), 131072u);
         ASSERT_EQ(hann.size(), 131072u);
         EXPECT_NEAR(floatAt(hamming, 0), 0.07672f, 1e-6f);
         EXPECT_EQ(floatAt(hann, 0), 0.0f);
         // Row 64, column 128 is the middle of the 128 by 256 window, where a Hann window reaches
         // its peak of 1; at its first sample it is 0.
         EXPECT_EQ(floatAt(hann, 64 * 256 + 128), 1.0f);
     }},
    {"csv files",
     {"--rawfolder", "empty", "--peakval", kPeakval, "--csv"},
     0,
     {},
     [](const fs::path& dir) {
         // Searching backwards from position 0 can only match at the start, so this tests for a
         // prefix. The header must be written even when no frame is processed.
         EXPECT_EQ(firstLine(dir / "gpu-frames.csv").rfind("Frame_Number,Radar_Serial_Number,", 0), 0u);
         EXPECT_EQ(firstLine(dir / "gpu-detections.csv").rfind("Frame,Range (m),", 0), 0u);
     }},
    {"verbose",
     {"-v", "--rawfolder", "empty", "--peakval", kPeakval, "positional"},
     0,
     {"Command line:", "--rawfolder empty ", "Arguments to main():", "\npositional\n",
      "Application properties:", "cfar_wr = 8", "rawfolder = empty", "peakval = " + kPeakval},
     nullptr},
    {"missing calibration",
     {"--rawfolder", "empty", "--peakval", "missing.txt"},
     78,
     {"Cannot find peakval file: missing.txt", "Error initializing RadarProcessor"},
     nullptr},
    {"unreadable calibration",
     {"--rawfolder", "empty", "--peakval", "bad.txt"},
     78,
     {"Invalid value (0,0) in peakval file bad.txt, line 2, value 1", "Error initializing RadarProcessor"},
     nullptr},
    {"unsupported dimensions",
     {"--rawfolder", "empty", "--peakval", kPeakval, "-D", "cols=512"},
     78,
     {"Unsupported cols: 512", "Error initializing RadarProcessor"},
     nullptr},
    {"raw file that does not open",
     {"--rawfile", "typo.raw", "--peakval", kPeakval},
     66,
     {"Processing file: typo.raw", "Unable to open raw data file: typo.raw", "Application exit..."},
     nullptr},
    {"raw file that is a directory",
     {"--rawfile", "folder.raw", "--peakval", kPeakval},
     66,
     {"Processing file: folder.raw", "Unable to open raw data file: folder.raw", "Application exit..."},
     nullptr},
    {"position id that does not fit a datagram",
     {"--rawfolder", "empty", "--peakval", kPeakval, "-D", "position_id=65535"},
     78,
     {"position_id must be from 0 to 65534: 65535", "Error initializing RadarProcessor"},
     nullptr},
    {"range bin size 0",
     {"--rawfolder", "empty", "--peakval", kPeakval, "-D", "range_bin_size=0"},
     78,
     {"range_bin_size must be a positive finite single-precision number: 0", "Error initializing RadarProcessor"},
     nullptr},
    {"negative range bin size",
     {"--rawfolder", "empty", "--peakval", kPeakval, "-D", "range_bin_size=-1"},
     78,
     {"range_bin_size must be a positive finite single-precision number: -1", "Error initializing RadarProcessor"},
     nullptr},
    {"velocity bin size 0",
     {"--rawfolder", "empty", "--peakval", kPeakval, "-D", "velocity_bin_size=0"},
     78,
     {"velocity_bin_size must be a positive finite single-precision number: 0", "Error initializing RadarProcessor"},
     nullptr},
    {"live capture without devices",
     {"--peakval", kPeakval},
     78,
     {"Cannot open /dev/awr4 device!", "Error initializing RadarProcessor"},
     nullptr},
    {"raw folder is a file",
     {"--rawfolder", "plain", "--peakval", kPeakval},
     64,
     {"Specified directory does not exist."},
     nullptr},
    {"raw folder is missing",
     {"--rawfolder", "nowhere", "--peakval", kPeakval},
     64,
     {"Specified directory does not exist."},
     nullptr},
    {"configuration file that is a directory",
     {"-f", "folder.properties", "--rawfolder", "empty", "--peakval", kPeakval},
     78,
     {"Cannot load configuration file folder.properties: not a regular file"},
     [](const fs::path& dir) { EXPECT_FALSE(fs::exists(dir / "log")) << "no processor was built"; }},
    {"unknown option", {"--bogus"}, 78, {}, nullptr},
    {"key that does not parse", {"-D", "rows=many"}, 70, {}, nullptr},
};

// Gives every case a scratch directory of its own, so that a log or CSV file left by one run
// cannot satisfy or spoil the check of another.
class DspServerExit : public testing::TestWithParam<ExitCase> {
protected:
    void SetUp() override
    {
        fs::create_directory(scratch.path() / "empty");
        std::ofstream(scratch.path() / "plain") << "x";
        std::ofstream(scratch.path() / "bad.txt") << "(1,0)\n(0,0)\n";
        // Directories that carry the names of files: the server must refuse them by their type, as
        // the names do exist.
        fs::create_directory(scratch.path() / "folder.properties");
        fs::create_directory(scratch.path() / "folder.raw");
    }
    ScratchDirectory scratch;
};

TEST_P(DspServerExit, ExitCodeAndMessages)
{
    const ExitCase& c = GetParam();
    const ProcessResult result = runProcess(KELVARO_DSP_SERVER, c.args, scratch.path().string());
    EXPECT_EQ(result.exit_code, c.exit_code) << result.output;
    for (const auto& text : c.shown) {
        // Exactly once, so a message that is printed twice fails as well as one that is missing.
        EXPECT_EQ(occurrences(result.output, text), 1u) << "'" << text << "' in:\n" << result.output;
    }
    // A null check in the table becomes an empty std::function, and calling that would throw.
    if (c.check) {
        c.check(scratch.path());
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, DspServerExit, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ExitCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in
                             // parameter names, so "raw folder is a file" becomes
                             // raw_folder_is_a_file. The results must also stay distinct, so two
                             // case names may not differ in punctuation alone.
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 // std::isalnum is undefined for negative values, which a plain
                                 // char can hold.
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) {
                                     ch = '_';
                                 }
                             }
                             return name;
                         });

// The framework loads dsp_server.properties from beside the executable (or a folder above it):
// a directory of that name hung every start.
TEST(DspServerDefaultConfiguration, ADirectoryBesideTheExecutableIsRefused)
{
    ScratchDirectory scratch;
    fs::create_directory(scratch.path() / "bin");
    // The link makes the scratch directory the place where the program appears to live. The
    // expected message names the properties path beside the link, not beside the binary it points
    // to.
    fs::create_symlink(KELVARO_DSP_SERVER, scratch.path() / "bin" / "dsp_server");
    fs::create_directory(scratch.path() / "bin" / "dsp_server.properties");
    fs::create_directory(scratch.path() / "empty");
    const ProcessResult result = runProcess((scratch.path() / "bin" / "dsp_server").string(),
                                            {"--rawfolder", "empty", "--peakval", kPeakval}, scratch.path().string());
    EXPECT_EQ(result.exit_code, 78) << result.output;
    EXPECT_NE(result.output.find("Cannot load configuration file " +
                                 (scratch.path() / "bin" / "dsp_server.properties").string() + ": not a regular file"),
              std::string::npos)
        << result.output;
    EXPECT_FALSE(fs::exists(scratch.path() / "log")) << "no processor was built";
}

// The call to fail, the status it returns, and a regular expression for the error line on standard
// error.
struct CudaFailureCase {
    const char* function;
    int status;
    const char* line;
};

// Runs in the death-test child. The failure has to be arranged before the server makes its first
// call. Should the server survive it, std::exit passes on its own return value, and the missing
// error line still fails the test.
[[noreturn]] void runServerWithFailure(const char* function, int status)
{
    gpu_host::failCall(function, 1, status);
    RadarServer server;
    std::vector<std::string> words = {"dsp_server", "--rawfolder", "empty", "--peakval", kPeakval};
    // These pointers refer into words, which therefore must not change or go out of scope while
    // run uses them.
    std::vector<char*> argv;
    for (auto& w : words) {
        argv.push_back(w.data());
    }
    std::exit(server.run(static_cast<int>(argv.size()), argv.data()));
}

// A failing runtime or cuFFT call ends the server at once with the one error line and exit code 1.
TEST(DspServerExitDeathTest, AFailedCudaCallEndsTheServerWithOne)
{
    // This style starts the test binary afresh for each child instead of only forking, so the
    // child inherits no threads or CUDA state from earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Status 2 has a different name in each library, so the cases also show that the matching name
    // table is used. Source line numbers are left open as [0-9]+ so that edits there do not break
    // the test.
    const CudaFailureCase cases[] = {
        {"cudaDeviceReset", 2,
         "CUDA error at src/gpu/radar_processor\\.cpp:[0-9]+ code=2\\(cudaErrorMemoryAllocation\\) "
         "\"cudaDeviceReset\\(\\)\" \n"},
        {"cufftPlan1d", 2,
         "CUDA error at src/gpu/radar_processor_chain_setup\\.cpp:[0-9]+ code=2\\(CUFFT_ALLOC_FAILED\\) "
         "\"cufftPlan1d\\(&az_fft_plans\\[i\\], kAngleFftSize, CUFFT_C2C, kHypotheses\\)\" \n"},
    };
    ScratchDirectory scratch;
    fs::create_directory("empty");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.function);
        // The statement is executed only in the child, so the arranged failure does not carry over
        // to the next case.
        EXPECT_EXIT(runServerWithFailure(c.function, c.status), testing::ExitedWithCode(1), c.line);
    }
}

}  // namespace
