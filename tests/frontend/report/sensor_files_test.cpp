// The sensor files are read while the chips stream: one that blocked or read for ever would hold the
// run there, before its wait for the operator's stop.

#include "report/sensor_files.h"
#include "support/case_name.h"
#include "support/child_process.h"
#include "support/odd_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

class SensorFileOddFileTest : public ::testing::TestWithParam<OddFileCase> {};

TEST_P(SensorFileOddFileTest, CountsAsMissingAndIsNamed)
{
    TempDir dir;
    const std::string path = GetParam().make(dir);
    const ProcessResult run = runInChild(
        [&] {
            const std::string serial = readSerialNumber(path);
            const RadarMount mount = readRadarMount(path);
            std::printf("%s|%d|%d\n", serial.c_str(), mount.orientation, mount.mountAngle);
        },
        kHangLimits);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    const std::string named = path + " is not a regular file\n";
    EXPECT_EQ(run.output, named + "Can't open serialnumber file.\n" + named + "Can't open radar_mount file.\n" +
                              "serial number file not found|1|0\n");
}

INSTANTIATE_TEST_SUITE_P(OddFiles, SensorFileOddFileTest, ::testing::ValuesIn(kOddFiles), caseName<OddFileCase>);

// A sparse file of 64 GiB whose first word never ends.
TEST(SensorFiles, AHugeFileIsReadOnlyUpToTheLimit)
{
    TempDir dir;
    const std::string path = dir.write("serialnumber", std::string(kSensorFileReadLimit + 1, 'A'));
    std::filesystem::resize_file(path, std::uintmax_t{64} << 30);
    const ProcessResult run = runInChild([&] { std::printf("%zu\n", readSerialNumber(path).size()); }, kHangLimits);
    EXPECT_EQ(run.exit_code, 0) << run.output.substr(0, 200);
    EXPECT_EQ(run.output, std::to_string(kSensorFileReadLimit) + "\n");
}

}  // namespace
