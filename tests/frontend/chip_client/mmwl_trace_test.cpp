// trace.txt: opened in the working directory by the first line of the process.
// Its own test program, since the file stays open for the rest of the process.

#include "chip_client/mmwl_trace.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(TraceFile, TimeStampedLinesAppendToATruncatedFileAndLongMessagesAreCut)
{
    TempDir dir;
    {
        std::ofstream(dir.path() / "trace.txt") << "left over from an earlier run\n";
    }
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());

    MMWL_trace("Calling rlDevicePowerOn\n");
    MMWL_trace("rlDevicePowerOn Complete. Result: %d\n", -8);
    MMWL_trace("%s", std::string(1500, 'x').c_str());

    std::filesystem::current_path(before);
    const std::string text = readFile(dir.path() / "trace.txt");
    const std::regex expected(
        "\\[\\d\\d:\\d\\d:\\d\\d:\\d\\d\\d\\]: Calling rlDevicePowerOn\n"
        "\\[\\d\\d:\\d\\d:\\d\\d:\\d\\d\\d\\]: rlDevicePowerOn Complete\\. Result: -8\n"
        "\\[\\d\\d:\\d\\d:\\d\\d:\\d\\d\\d\\]: x{999}");
    EXPECT_TRUE(std::regex_match(text, expected)) << text.substr(0, 200);
}

}  // namespace
