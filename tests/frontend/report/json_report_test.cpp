/*
 * Runs the report generator on sample parameters and small sensor files in a temporary folder,
 * then checks the names and text of what it wrote. The generator takes its time from a function,
 * so a fixed stamp makes the final name predictable. A report begins as streaming_report.json and
 * ends under a name made of serial number and time; comparing the whole folder listing shows both
 * the new name and that the temporary one is gone. Problems are printed to stdout, which the tests
 * capture.
 */
#include "report/json_report_file_generator.h"
#include "support/child_process.h"
#include "support/odd_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;
using std::chrono::system_clock;

// 2026-12-16T13:45:12.045Z
const system_clock::time_point kStampTime =
    system_clock::time_point(std::chrono::seconds(1797428712)) + std::chrono::milliseconds(45);

ReportParameters sampleParameters()
{
    ReportParameters p{};
    p.configuration = "relative/mmwave_cascade_default.txt";
    // Whole-number division: 3400 / 100 gives 34 here, and 4500 / 100 gives 45 in the next line.
    p.adc_sample_time_us = (4000u - 600u) / 100u;
    p.chirp_repetition_time_us = (4000u + 500u) / 100u;
    p.sweep_rate_mhz_per_us = 415 * 0.048279;
    p.adc_sample_rate_sps = 8000 * 1000;
    p.num_samples = 256;
    p.num_chirps = 128;
    // 20000000 steps of 5 ns make 0.1 s, so the rate is 10 per second. The start frequency below
    // comes to about 77.
    p.frame_rate_hz = 1 / (20000000 * 5e-9);
    p.start_frequency_ghz = 1435388860 * 53.6441803 / 1e9;
    p.chrony_pps_sync = "true";
    std::snprintf(p.chrony_estimated_error_us, sizeof p.chrony_estimated_error_us, "%d", 123);
    return p;
}

// A set, because directory order is not fixed. Only names directly in the folder are listed, and a
// folder that does not exist throws.
std::set<std::string> filesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

class JsonReportTest : public ::testing::Test {
protected:
    // Creates only the output folder; the sensor files stay absent until a test calls
    // sensorFiles(), which the test of the defaults relies on.
    void SetUp() override { fs::create_directory(output()); }

    fs::path output() const { return dir.path() / "out"; }

    JSONReportFileGenerator generator(system_clock::time_point now = kStampTime)
    {
        // The lambda holds its own copy of now, since the generator is used after this function
        // has returned.
        return JSONReportFileGenerator(dir.file("serialnumber"), dir.file("radar_mount"), [now] { return now; });
    }

    std::string write(const ReportParameters& parameters, system_clock::time_point now = kStampTime)
    {
        testing::internal::CaptureStdout();
        generator(now).writeStreamingReport(parameters, output().string());
        // Puts out text still held in the stdio buffer, so it lands in the capture.
        std::fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }

    void sensorFiles(const std::string& serial, const std::string& mount)
    {
        dir.write("serialnumber", serial);
        dir.write("radar_mount", mount);
    }

    TempDir dir;
};

TEST_F(JsonReportTest, WritesTheGoldenReportUnderItsFinalName)
{
    // The serial number is the first word: leading blanks are dropped and the text after the next
    // blank is ignored, which leaves SN1234.
    sensorFiles("  SN1234 rev2\n", "2 -15\n");
    EXPECT_EQ(write(sampleParameters()), "");
    const std::string finalName = "radar_config_SN1234_20261216T134512.045Z.json";
    EXPECT_EQ(filesIn(output()), std::set<std::string>{finalName}) << "the temporary name is gone";
    EXPECT_EQ(readWholeFile((output() / finalName).string()),
              readWholeFile(FIXTURES_DIR "/streaming_report.golden.json"));
}

TEST_F(JsonReportTest, TheConfigurationPathIsWrittenInCanonicalForm)
{
    sensorFiles("SN1", "1 0");
    // The file has to exist, because fs::canonical throws on a missing path.
    const std::string config = dir.write("mmwave.txt", "");
    const std::string roundabout = (output() / ".." / "mmwave.txt").string();
    ReportParameters p = sampleParameters();
    // Only a pointer is stored, so roundabout must live until the report is written.
    p.configuration = roundabout.c_str();
    write(p);
    const std::string report = readWholeFile((output() / "radar_config_SN1_20261216T134512.045Z.json").string());
    EXPECT_NE(report.find("\t\"configuration\": \"" + fs::canonical(config).string() + "\",\n"), std::string::npos)
        << report;
}

TEST_F(JsonReportTest, MissingSensorFilesGiveTheirDefaults)
{
    const std::string printed = write(sampleParameters());
    EXPECT_EQ(printed, "Can't open serialnumber file.\nCan't open radar_mount file.\n");
    // The default serial number keeps its blanks in the file name, although one read from the file
    // ends at the first blank.
    const std::string finalName = "radar_config_serial number file not found_20261216T134512.045Z.json";
    ASSERT_EQ(filesIn(output()), std::set<std::string>{finalName});
    const std::string report = readWholeFile((output() / finalName).string());
    EXPECT_NE(report.find("\t\"serial_number\": \"serial number file not found\",\n"), std::string::npos);
    EXPECT_NE(report.find("\t\"orientation\": 1,\n\t\"mount_angle\": 0,\n"), std::string::npos);
}

TEST_F(JsonReportTest, AHostileSerialNumberStaysInsideTheFolderAndTheJson)
{
    // Contains no blank, so the whole text counts as the serial number, with its slashes, quotes
    // and backslash.
    sensorFiles("../../x\"},\"evil\":1\\\n", "0 0");
    write(sampleParameters());
    // In the name each slash becomes an underscore, while quotes and the backslash are kept.
    const std::string finalName = "radar_config_.._.._x\"},\"evil\":1\\_20261216T134512.045Z.json";
    EXPECT_EQ(filesIn(output()), std::set<std::string>{finalName});
    // The parent folder is listed too, since the ../ parts could have placed a file outside the
    // output folder.
    EXPECT_EQ(filesIn(dir.path()), (std::set<std::string>{"out", "radar_mount", "serialnumber"}));
    const std::string report = readWholeFile((output() / finalName).string());
    // In the JSON text it is the other way round: slashes stay, and quotes and the backslash are
    // escaped, so the value cannot end early and add a key.
    EXPECT_NE(report.find("\t\"serial_number\": \"../../x\\\"},\\\"evil\\\":1\\\\\",\n"), std::string::npos) << report;
}

TEST_F(JsonReportTest, ValuesJsonCannotHoldAreWrittenAsNull)
{
    sensorFiles("SN1", "1 0");
    ReportParameters p = sampleParameters();
    // No such file exists, so there is no canonical form; the text is written as given, with the
    // tab escaped.
    p.configuration = "tab\there";
    p.frame_rate_hz = std::numeric_limits<double>::infinity();
    p.sweep_rate_mhz_per_us = std::nan("");
    // A very small number is still valid JSON in exponent form, so it must not become null like
    // the infinity and the NaN.
    p.adc_sample_time_us = 1e-5;
    p.chrony_pps_sync = nullptr;
    // Starts with digits but is not a number as a whole, so null is expected and not 12.
    std::strcpy(p.chrony_estimated_error_us, "12a");
    write(p);
    const std::string report = readWholeFile((output() / "radar_config_SN1_20261216T134512.045Z.json").string());
    EXPECT_NE(report.find("\t\"configuration\": \"tab\\there\",\n"), std::string::npos) << report;
    EXPECT_NE(report.find("\t\"adc_sample_time_us\": 1e-05,\n"), std::string::npos) << report;
    EXPECT_NE(report.find("\t\"sweep_rate_mhz_per_us\": null,\n"), std::string::npos) << report;
    EXPECT_NE(report.find("\t\"frame_rate_hz\": null,\n"), std::string::npos) << report;
    EXPECT_NE(report.find("\t\"chrony_pps_sync\": null,\n"), std::string::npos) << report;
    EXPECT_NE(report.find("\t\"chrony_estimated_error_us\": null\n}\n"), std::string::npos) << report;
}

TEST_F(JsonReportTest, AMissingOutputFolderWritesNothing)
{
    sensorFiles("SN1", "1 0");
    testing::internal::CaptureStdout();
    // The folder must not be created on the way, which the last check makes sure of.
    generator().writeStreamingReport(sampleParameters(), (dir.path() / "missing").string());
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Can't create a report file.\n");
    EXPECT_FALSE(fs::exists(dir.path() / "missing"));
}

// The output folder is the operator's: a FIFO under the temporary name would block the open while the
// chips stream.
TEST_F(JsonReportTest, AFifoUnderTheTemporaryNameIsNamedAndLeftAlone)
{
    sensorFiles("SN1", "1 0");
    const std::string fifo = (output() / "streaming_report.json").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // Opening a FIFO for writing waits for a reader. In a child process with limits, such a wait
    // ends as a failed check and does not block the test run.
    const ProcessResult run =
        runInChild([&] { generator().writeStreamingReport(sampleParameters(), output().string()); }, kHangLimits);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(run.output, fifo + " is not a regular file\nCan't create a report file.\n");
    EXPECT_EQ(filesIn(output()), std::set<std::string>{"streaming_report.json"});
}

// A file size limit fails the writes the way a full file system does.
TEST_F(JsonReportTest, AFailedWriteLeavesNoReportUnderAnyName)
{
    sensorFiles("SN1", "1 0");
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. Ignored, it makes
    // the write return an error that the generator can handle.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    testing::internal::CaptureStdout();
    rlimit small = previous;
    // 64 bytes are fewer than the report needs, so the write fails partway. Only the soft limit is
    // lowered, which lets the process raise it again afterwards.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    generator().writeStreamingReport(sampleParameters(), output().string());
    // The limit holds for every file the process writes, the capture file included, so it is
    // lifted before the flush.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Can't create a report file.\n");
    EXPECT_TRUE(filesIn(output()).empty());
}

TEST_F(JsonReportTest, TwoRunsLeaveTwoReportsAndATrailingSlashIsFine)
{
    sensorFiles("SN1", "1 0");
    write(sampleParameters());
    testing::internal::CaptureStdout();
    // One millisecond later is enough for a different name, 045 against 046, so the second report
    // does not replace the first.
    generator(kStampTime + std::chrono::milliseconds(1))
        .writeStreamingReport(sampleParameters(), output().string() + "/");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(filesIn(output()), (std::set<std::string>{"radar_config_SN1_20261216T134512.045Z.json",
                                                        "radar_config_SN1_20261216T134512.046Z.json"}));
}

}  // namespace
