/*
 * Writes small calibration files and checks what the reader makes of them: coefficients, warnings
 * or an error that names the file. A table of cases drives one parameterized test, whose fixture
 * creates the file before the test body and removes it afterwards. Separate tests cover paths that
 * are missing or are not regular files. Channels that a case does not list are expected to be 1 +
 * 0i, so a value that lands in the wrong channel is noticed too.
 */
#include "peakval_file/peakval_file.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using Complex = std::complex<float>;

// The colon goes before every value but the first, so row("(1,0)", 3) gives "(1,0):(1,0):(1,0)"
// with no colon at the end.
std::string row(const std::string& value, int count)
{
    std::string line;
    for (int i = 0; i < count; ++i) {
        line += (i ? ":" : "") + value;
    }
    return line;
}

// This string and kBeyond must stay above kCases: objects in one source file are initialized from
// top to bottom, and the table copies both.
const std::string kOnes = row("(1,0)", 16);

struct Entry {
    unsigned int channel;
    Complex value;
};

// A case with an expected error is checked for that text only; its other expectations are not
// looked at.
struct CalibrationCase {
    const char* name;
    std::vector<std::string> lines;
    std::vector<Entry> expected;        // channels checked; every other one stays 1 + 0i
    std::string error;                  // expected part of the error; empty when the file is valid
    std::vector<std::string> warnings;  // expected start of each warning, in order, before the path
};

const std::string kBeyond = "Ignoring values beyond 12 lines of 16";

const std::vector<CalibrationCase> kCases = {
    {"all ones", std::vector<std::string>(12, kOnes), {{0, {1, 0}}, {191, {1, 0}}}, "", {}},
    {"reference divides each value", {"(0,2):(0,1)"}, {{4, {1, 0}}, {5, {2, 0}}}, "", {"Only 2 of 192 values"}},
    {"file columns map onto channel columns",
     {"(1,0):(1,0):(1,0):(1,0):(2,0):(1,0):(1,0):(1,0):(4,0):(1,0):(1,0):(1,0):(0.5,0)"},
     {{12, {0.5f, 0}}, {8, {0.25f, 0}}, {0, {2, 0}}},
     "",
     {"Only 13 of 192 values"}},
    {"later lines keep the first reference",
     {"(1,1)", "", "", row("(1,1)", 12) + ":(2,0)"},
     {{48, {0.5f, 0.5f}}},
     "",
     {"Only 14 of 192 values"}},
    {"an empty line takes a row",
     {"(1,0)", "", "(2,0)"},
     {{16 + 4, {1, 0}}, {32 + 4, {0.5f, 0}}},
     "",
     {"Only 2 of 192 values"}},
    {"a final colon adds no field", {"(1,0):(4,0):"}, {{5, {0.25f, 0}}, {6, {1, 0}}}, "", {"Only 2 of 192 values"}},
    {"a value without comma or parenthesis", {"(1,0):(3"}, {{5, {1.0f / 6, -1.0f / 6}}}, "", {"Only 2 of 192 values"}},
    {"untouched channels stay uncorrected", {"(2,0)"}, {{4, {1, 0}}, {100, {1, 0}}}, "", {"Only 1 of 192 values"}},
    {"a file cut in half", std::vector<std::string>(6, kOnes), {}, "", {"Only 96 of 192 values"}},
    {"a short line",
     [] {
         std::vector<std::string> lines(12, kOnes);
         // Eleven full lines and one of 15 values make 11 x 16 + 15 = 191.
         lines[5] = row("(1,0)", 15);
         return lines;
     }(),
     {},
     "",
     {"Only 191 of 192 values"}},
    {"fields past the sixteenth are ignored",
     {kOnes + ":(0,0)"},
     {{3, {1, 0}}},
     "",
     {kBeyond, "Only 16 of 192 values"}},
    {"lines past the twelfth are ignored",
     [] {
         std::vector<std::string> lines(12, kOnes);
         // A zero value is an error within the first twelve lines, so a valid result shows that
         // the thirteenth is not checked as data.
         lines.push_back("(0,0)");
         return lines;
     }(),
     {{191, {1, 0}}},
     "",
     {kBeyond}},
    {"empty field", {"(1,0)::(1,0)"}, {}, "line 1, value 2", {}},
    {"line starting with a colon", {kOnes, ":(1,0)"}, {}, "line 2, value 1", {}},
    {"zero value", {"(1,0):(0,0)"}, {}, "line 1, value 2", {}},
    {"zero reference", {"(0,0):(1,0)"}, {}, "line 1, value 1", {}},
    {"infinite value", {"(1,0)", "(inf,0)"}, {}, "line 2, value 1", {}},
    {"not a number", {"(1,0):(nan,1)"}, {}, "line 1, value 2", {}},
    {"empty first line leaves no reference", {"", kOnes}, {}, "No reference value in peakval file", {}},
    {"an empty file has no reference", {}, {}, "No reference value in peakval file", {}},
    {"magnitudes whose squares overflow single precision",
     {"(1,0):(1e20,0):(0,-1e30):(1e-20,0)"},
     {{5, {1e-20f, 0}}, {6, {0, 1e-30f}}, {7, {1e20f, 0}}},
     "",
     {"Only 4 of 192 values"}},
    {"a coefficient beyond single precision", {"(1e30,0):(1e-20,0)"}, {}, "Invalid value (1e-20,0)", {}},
    {"a coefficient that rounds to zero", {"(1e-30,0):(1e20,0)"}, {}, "Invalid value (1e20,0)", {}},
    {"a bad field is quoted printable and short",
     {std::string("(1,0):\x01\x7f\\") + std::string(60, 'z')},
     {},
     "Invalid value \\x01\\x7f\\x5c" + std::string(37, 'z') + "... in peakval file",
     {}},
};

class PeakValFileTest : public testing::TestWithParam<CalibrationCase> {
protected:
    void SetUp() override
    {
        // The process id in the name keeps test processes that run at the same time from
        // overwriting each other's file.
        path_ = (std::filesystem::temp_directory_path() / ("peakval_" + std::to_string(getpid()) + ".txt")).string();
        // The stream closes when SetUp() returns, so the text is on disk before the test reads it.
        // A case without lines still creates an empty file.
        std::ofstream out(path_);
        for (const auto& line : GetParam().lines) {
            out << line << '\n';
        }
    }
    void TearDown() override { std::remove(path_.c_str()); }

    std::string path_;
};

TEST_P(PeakValFileTest, ReadsCoefficients)
{
    const auto& c = GetParam();
    const PeakValFile file = readPeakValFile(path_, 192);
    if (!c.error.empty()) {
        EXPECT_NE(file.error.find(path_), std::string::npos) << file.error;
        // The error text need only contain the expected part. For the unprintable field of 63
        // characters that part has three escapes and 37 letters, so the quote stops after 40
        // source characters.
        EXPECT_NE(file.error.find(c.error), std::string::npos) << file.error;
        return;
    }
    ASSERT_EQ(file.error, "");
    // A wrong count ends the test here, which keeps the loop below from indexing past the
    // warnings.
    ASSERT_EQ(file.warnings.size(), c.warnings.size());
    for (std::size_t i = 0; i < c.warnings.size(); ++i) {
        // rfind() with position 0 can match only at the very start, which makes this a prefix
        // check.
        EXPECT_EQ(file.warnings[i].rfind(c.warnings[i], 0), 0u) << file.warnings[i];
        EXPECT_NE(file.warnings[i].find(" in peakval file " + path_), std::string::npos) << file.warnings[i];
    }
    ASSERT_EQ(file.coefficients.size(), 192u);
    std::vector<Complex> expected(192, Complex(1, 0));
    for (const auto& e : c.expected) {
        expected[e.channel] = e.value;
    }
    for (unsigned int ch = 0; ch < 192; ++ch) {
        // The comparison allows a few units in the last place, since the division may round
        // differently from the literals.
        EXPECT_FLOAT_EQ(file.coefficients[ch].real(), expected[ch].real()) << "channel " << ch;
        EXPECT_FLOAT_EQ(file.coefficients[ch].imag(), expected[ch].imag()) << "channel " << ch;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, PeakValFileTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<CalibrationCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter name, so "a short line" becomes "a_short_line". Two case
                             // names that differ only in punctuation would collide.
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) {
                                     ch = '_';
                                 }
                             }
                             return name;
                         });

// Refused before anything is read: a device like /dev/zero would be read as one line without end.
TEST(PeakValFile, AnythingButARegularFileCannotBeRead)
{
    // Both paths exist, so the error must come from the kind of file and not from a failed lookup.
    for (const std::string& path : {std::filesystem::temp_directory_path().string(), std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(readPeakValFile(path, 192).error, "Cannot read peakval file: " + path);
    }
}

TEST(PeakValFile, AMissingFileIsReportedWithItsPath)
{
    const PeakValFile file = readPeakValFile("/nonexistent/peakval.txt", 192);
    EXPECT_EQ(file.error, "Cannot read peakval file: /nonexistent/peakval.txt");
    EXPECT_FALSE(fileExists("/nonexistent/peakval.txt"));
}

}  // namespace
