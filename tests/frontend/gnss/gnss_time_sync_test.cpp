/*
 * Checks how the state of the PPS0 source is derived from the output of chronyc. A fake chronyc
 * script prints a prepared listing, the check runs it as a command and reports a result code, an
 * error in nanoseconds and possibly a message. The result is 0 for a selected source, 1 if none is
 * found and -1 if its line cannot be parsed.
 */
#include "gnss/gnss_time_sync.h"
#include "support/case_name.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <string>

namespace {

// chronyc -c sources prints one CSV line per source: mode, state, name,
// stratum, poll, reach, last rx, offset, measured offset, estimated error.
const std::string kSelectedPps = "#,*,PPS0,0,4,377,12,-0.000000021,-0.000000030,0.000000123\n";
const std::string kOtherServer = "^,-,203.0.113.7,2,6,377,40,0.000123000,0.000120000,0.012000000\n";

struct ChronyCase {
    const char* what;
    std::string output;
    int result;
    // Expected to be 0 whenever no usable error value was found.
    std::int32_t errorNs;
    const char* message;
};

class GnssTimeSyncTest : public ::testing::TestWithParam<ChronyCase> {
protected:
    // A fake chronyc that prints the output only when called with "-c sources".
    std::string fakeChrony(const std::string& output)
    {
        const std::string data = dir.write("sources.csv", output);
        const std::string script =
            dir.write("chronyc", "#!/bin/sh\n[ \"$1 $2\" = \"-c sources\" ] || exit 1\ncat '" + data + "'\n");
        // The command names the script by its path, so the file needs execute permission.
        chmod(script.c_str(), 0755);
        return script + " -c sources";
    }

    // Belongs to the fixture so that the script and its data still exist when the command runs.
    TempDir dir;
};

TEST_P(GnssTimeSyncTest, ReportsThePpsSourceState)
{
    const ChronyCase& c = GetParam();
    const std::string command = fakeChrony(c.output);
    // -99 is not expected by any case, so a 0 afterwards shows that the function reset the value
    // itself.
    std::int32_t errorNs = -99;
    testing::internal::CaptureStdout();
    const int result = GnssTimeSyncCheck(errorNs, command);
    std::fflush(stdout);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, c.result) << c.what;
    EXPECT_EQ(errorNs, c.errorNs) << c.what;
    EXPECT_EQ(printed, c.message) << c.what;
}

const char* const kParseError = "GNSS Time Sync: ERROR - received NULL while parsing chrony output\n";

// The last field is in seconds: 0.000000123 becomes 123 ns. 1000 seconds would be 1e12 ns, beyond
// 32 bits, and is clamped to INT_MAX. When a broken line is followed by a good one, the good one
// sets the result, but the message for the broken one has already been printed.
INSTANTIATE_TEST_SUITE_P(
    Cases, GnssTimeSyncTest,
    ::testing::Values(
        ChronyCase{"selected PPS0", kOtherServer + kSelectedPps, 0, 123, ""},
        ChronyCase{"PPS0 listed but not selected", kOtherServer + "#,+,PPS0,0,4,377,12,0,0,0.000000123\n", 1, 0, ""},
        ChronyCase{"no output", "", 1, 0, ""},
        ChronyCase{"a selected PPS0 line with too few fields", "#,*,PPS0,0,4,377\n", -1, 0, kParseError},
        ChronyCase{"an empty error field", "#,*,PPS0,0,4,377,12,0,0,\n", -1, 0, kParseError},
        ChronyCase{"an error field without a number reads as 0", "#,*,PPS0,0,4,377,12,0,0,n/a\n", 0, 0, ""},
        ChronyCase{"an error that is not a number", "#,*,PPS0,0,4,377,12,0,0,nan\n", -1, 0, kParseError},
        ChronyCase{"the last matching line decides", "#,*,PPS0,0,4,377\n#,*,PPS0,0,4,377,12,0,0,0.000000500\n", 0, 500,
                   kParseError},
        ChronyCase{"a huge error saturates", "#,*,PPS0,0,4,377,12,0,0,1000.0\n", 0, INT_MAX, ""},
        ChronyCase{"a huge negative error saturates", "#,*,PPS0,0,4,377,12,0,0,-1000.0\n", 0, INT_MIN, ""}),
    caseName<ChronyCase>);

TEST(GnssTimeSync, AMissingCommandFindsNoSource)
{
    std::int32_t errorNs = -99;
    // The shell reports the unknown command on stderr, which is discarded here; for the check it
    // looks like a listing without any lines.
    EXPECT_EQ(GnssTimeSyncCheck(errorNs, "/nonexistent/chronyc -c sources 2>/dev/null"), 1);
    EXPECT_EQ(errorNs, 0);
}

TEST(GnssTimeSync, CsvFieldCutsTheTextAtTheField)
{
    // Fields are counted from 1, and the line end is not part of the last one. Each call gets its
    // own array because the function writes into the text it is given.
    char line[] = "a,b,c\n";
    EXPECT_STREQ(csvField(line, 3), "c");
    char other[] = "a,b,c\n";
    EXPECT_STREQ(csvField(other, 2), "b");
    char shortLine[] = "a,b";
    EXPECT_EQ(csvField(shortLine, 5), nullptr);
}

}  // namespace
