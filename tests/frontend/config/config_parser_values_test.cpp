/*
 * Checks how the text behind a key becomes a number in a field: trimming, signs, where a number
 * ends and what happens when it does not fit the field. A table pairs a one-line text with a
 * helper that reads one field back, and the helper must run after the text has been loaded. The
 * remaining tests cover floating-point values, files that cannot be opened and the trimming
 * function itself.
 */
#include "config/mmwave_config_parser.h"
#include "config_file_fixture.h"
#include "support/case_name.h"
#include "support/child_process.h"
#include "support/odd_files.h"

#include <cstdio>
#include <functional>

namespace {

// No case expects this number from the file, so getting it back means that nothing was stored, as
// opposed to a stored 0.
constexpr long long kPreset = 777;

long long frameCount()
{
    FrameConfig frame{};
    // Without the preset, a line that sets nothing and a line that reads as zero would give the
    // same result.
    frame.numFrames = kPreset;
    readFrameConfig(frame);
    return frame.numFrames;
}

// The three profile helpers start from a zeroed record and cannot tell a missing key from a stored
// 0. Cases that use them must therefore expect a value other than 0.
long long rxGain()
{
    ProfileConfig profile{};
    readProfileConfig(&profile, 1);
    return profile.rxGain;
}

long long startFreqConst()
{
    ProfileConfig profile{};
    readProfileConfig(&profile, 1);
    return profile.startFreqConst;
}

long long freqSlopeConst()
{
    ProfileConfig profile{};
    readProfileConfig(&profile, 1);
    return profile.freqSlopeConst;
}

struct ValueCase {
    const char* what;
    const char* text;
    // long long holds the largest unsigned 32-bit value as well as negative results, so the
    // conversion back from the field changes nothing.
    std::function<long long()> read;
    long long expected;
};

class ConfigValueTest : public ConfigFileTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(ConfigValueTest, StoresTheDecimalValueInTheFieldWidth)
{
    load(GetParam().text);
    EXPECT_EQ(GetParam().read(), GetParam().expected) << GetParam().what;
}

// A number ends at the first character that does not fit, so 0x10 gives 0 and 12; gives 12. Values
// too large for the field keep their low bits: 70000 becomes 4464, and 40000 in a signed 16-bit
// field becomes -25536. An empty value stores 0 if a line end follows the equals sign, but leaves
// the 777 if the file ends there.
INSTANTIATE_TEST_SUITE_P(
    Values, ConfigValueTest,
    ::testing::Values(ValueCase{"plain", "frameCount=12\n", frameCount, 12},
                      ValueCase{"blanks around the value are trimmed", "frameCount=  \t12 \t\r\n", frameCount, 12},
                      ValueCase{"trailing text ends the number", "frameCount=12;\n", frameCount, 12},
                      ValueCase{"hexadecimal is not read", "frameCount=0x10\n", frameCount, 0},
                      ValueCase{"a leading zero is not octal", "frameCount=010\n", frameCount, 10},
                      ValueCase{"sign", "frameCount=+7\n", frameCount, 7},
                      ValueCase{"text reads as zero", "frameCount=abc\n", frameCount, 0},
                      ValueCase{"nothing after the '=' reads as zero", "frameCount=\n", frameCount, 0},
                      ValueCase{"'=' at the end of the file sets nothing", "frameCount=", frameCount, kPreset},
                      ValueCase{"no '=' sets nothing", "frameCount\n", frameCount, kPreset},
                      ValueCase{"the value ends at a second '='", "frameCount=5=7\n", frameCount, 5},
                      ValueCase{"leading '=' are skipped", "==frameCount==5\n", frameCount, 5},
                      ValueCase{"a blank before '=' belongs to the key", "frameCount =5\n", frameCount, kPreset},
                      ValueCase{"keys are case-sensitive", "FrameCount=5\n", frameCount, kPreset},
                      ValueCase{"16-bit field keeps the low bits", "frameCount=70000\n", frameCount, 70000 - 65536},
                      ValueCase{"-1 in a 16-bit field", "rxGain=-1\n", rxGain, 65535},
                      ValueCase{"-1 in an unsigned 32-bit field", "startFreqConst=-1\n", startFreqConst, 4294967295LL},
                      ValueCase{"largest unsigned 32-bit value", "startFreqConst=4294967295\n", startFreqConst,
                                4294967295LL},
                      ValueCase{"signed 16-bit field", "freqSlopeConst=-1\n", freqSlopeConst, -1},
                      ValueCase{"signed 16-bit field wraps", "freqSlopeConst=40000\n", freqSlopeConst, 40000 - 65536}),
    caseName<ValueCase>);

TEST_F(ConfigFileTest, FloatingPointLutValuesAreDecimal)
{
    // Exponents are accepted, and text behind the number, such as the unit in the second line, is
    // ignored.
    load(
        "AdvChirpLUT_IdleTimeConfig_Data1=2.5\n"
        "AdvChirpLUT_IdleTimeConfig_Data2=-0.125 us\n"
        "AdvChirpLUT_IdleTimeConfig_Data3=1e-3\n"
        "AdvChirpLUT_IdleTimeConfig_Data4=x\n");
    AdvChirpLutSection lut{};
    readAdvChirpLutSection(AdvChirpLutSectionId::IdleTimeConfig, lut);
    EXPECT_DOUBLE_EQ(lut.data[0], 2.5);
    EXPECT_DOUBLE_EQ(lut.data[1], -0.125);
    EXPECT_DOUBLE_EQ(lut.data[2], 0.001);
    EXPECT_DOUBLE_EQ(lut.data[3], 0.0);
}

TEST(ConfigFile, OpenFailsForAMissingFileWithItsMessage)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(openConfigFile("/nonexistent/mmwave.txt"), -1);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "failed to open config file\n");
    EXPECT_FALSE(isConfigFileOpen());
}

class ConfigFileOddFileTest : public ::testing::TestWithParam<OddFileCase> {};

// The program checks the name at its start but opens the file only after the power-on and the first LED
// message, and the range-mode profiles are opened by names nothing has checked.
TEST_P(ConfigFileOddFileTest, IsRefusedAtOnceAndNamed)
{
    TempDir dir;
    const std::string path = GetParam().make(dir);
    // Opening an odd file can block for good, as a FIFO without a writer does, so the attempt runs
    // in a child process with limits instead of hanging the whole test program.
    const ProcessResult run = runInChild(
        [&] {
            std::printf("open: %d\n", openConfigFile(path));
            GlobalSettings settings{};
            // Reads with no file open, since the open was refused. The child must still reach its
            // normal end, which the exit code 0 confirms.
            readGlobalSettings(settings);
        },
        kHangLimits);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    // The comparison is exact, so the refusal is reported once and the reader afterwards prints
    // nothing.
    EXPECT_EQ(run.output, path + " is not a regular file\nfailed to open config file\nopen: -1\n");
}

INSTANTIATE_TEST_SUITE_P(OddFiles, ConfigFileOddFileTest, ::testing::ValuesIn(kOddFiles), caseName<OddFileCase>);

TEST(ConfigFile, TrimWhitespaceTrimsInPlace)
{
    char text[] = " \t\v\f value with blanks \r\n";
    // The same pointer comes back, so the leading blanks are removed by moving the text to the
    // front of the buffer, not by returning a later position. The buffer must be writable.
    EXPECT_EQ(trimWhitespace(text), text);
    EXPECT_STREQ(text, "value with blanks");
}

}  // namespace
