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

std::string row(const std::string& value, int count)
{
    std::string line;
    for (int i = 0; i < count; ++i) {
        line += (i ? ":" : "") + value;
    }
    return line;
}

const std::string kOnes = row("(1,0)", 16);

struct Entry {
    unsigned int channel;
    Complex value;
};

struct CalibrationCase {
    const char* name;
    std::vector<std::string> lines;
    std::vector<Entry> expected;  // channels checked; every other one stays 1 + 0i
    std::string error;            // expected part of the error; empty when the file is valid
    bool warns;
};

const std::vector<CalibrationCase> kCases = {
    {"all ones", std::vector<std::string>(12, kOnes), {{0, {1, 0}}, {191, {1, 0}}}, "", false},
    {"reference divides each value", {"(0,2):(0,1)"}, {{4, {1, 0}}, {5, {2, 0}}}, "", false},
    {"file columns map onto channel columns",
     {"(1,0):(1,0):(1,0):(1,0):(2,0):(1,0):(1,0):(1,0):(4,0):(1,0):(1,0):(1,0):(0.5,0)"},
     {{12, {0.5f, 0}}, {8, {0.25f, 0}}, {0, {2, 0}}},
     "",
     false},
    {"later lines keep the first reference",
     {"(1,1)", "", "", row("(1,1)", 12) + ":(2,0)"},
     {{48, {0.5f, 0.5f}}},
     "",
     false},
    {"an empty line takes a row", {"(1,0)", "", "(2,0)"}, {{16 + 4, {1, 0}}, {32 + 4, {0.5f, 0}}}, "", false},
    {"a final colon adds no field", {"(1,0):(4,0):"}, {{5, {0.25f, 0}}, {6, {1, 0}}}, "", false},
    {"a value without comma or parenthesis", {"(1,0):(3"}, {{5, {1.0f / 6, -1.0f / 6}}}, "", false},
    {"untouched channels stay uncorrected", {"(2,0)"}, {{4, {1, 0}}, {100, {1, 0}}}, "", false},
    {"fields past the sixteenth are ignored", {kOnes + ":(0,0)"}, {{3, {1, 0}}}, "", true},
    {"lines past the twelfth are ignored",
     [] {
         std::vector<std::string> lines(12, kOnes);
         lines.push_back("(0,0)");
         return lines;
     }(),
     {{191, {1, 0}}},
     "",
     true},
    {"empty field", {"(1,0)::(1,0)"}, {}, "line 1, value 2", false},
    {"line starting with a colon", {kOnes, ":(1,0)"}, {}, "line 2, value 1", false},
    {"zero value", {"(1,0):(0,0)"}, {}, "line 1, value 2", false},
    {"zero reference", {"(0,0):(1,0)"}, {}, "line 1, value 1", false},
    {"infinite value", {"(1,0)", "(inf,0)"}, {}, "line 2, value 1", false},
    {"not a number", {"(1,0):(nan,1)"}, {}, "line 1, value 2", false},
    {"empty first line leaves no reference", {"", kOnes}, {}, "No reference value in peakval file", false},
    {"an empty file has no reference", {}, {}, "No reference value in peakval file", false},
    {"magnitudes whose squares overflow single precision",
     {"(1,0):(1e20,0):(0,-1e30):(1e-20,0)"},
     {{5, {1e-20f, 0}}, {6, {0, 1e-30f}}, {7, {1e20f, 0}}},
     "",
     false},
    {"a coefficient beyond single precision", {"(1e30,0):(1e-20,0)"}, {}, "Invalid value (1e-20,0)", false},
    {"a coefficient that rounds to zero", {"(1e-30,0):(1e20,0)"}, {}, "Invalid value (1e20,0)", false},
    {"a bad field is quoted printable and short",
     {std::string("(1,0):\x01\x7f\\") + std::string(60, 'z')},
     {},
     "Invalid value \\x01\\x7f\\x5c" + std::string(37, 'z') + "... in peakval file",
     false},
};

class PeakValFileTest : public testing::TestWithParam<CalibrationCase> {
protected:
    void SetUp() override
    {
        path_ = (std::filesystem::temp_directory_path() / ("peakval_" + std::to_string(getpid()) + ".txt")).string();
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
        EXPECT_NE(file.error.find(c.error), std::string::npos) << file.error;
        return;
    }
    ASSERT_EQ(file.error, "");
    EXPECT_EQ(!file.warning.empty(), c.warns) << file.warning;
    ASSERT_EQ(file.coefficients.size(), 192u);
    std::vector<Complex> expected(192, Complex(1, 0));
    for (const auto& e : c.expected) {
        expected[e.channel] = e.value;
    }
    for (unsigned int ch = 0; ch < 192; ++ch) {
        EXPECT_FLOAT_EQ(file.coefficients[ch].real(), expected[ch].real()) << "channel " << ch;
        EXPECT_FLOAT_EQ(file.coefficients[ch].imag(), expected[ch].imag()) << "channel " << ch;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, PeakValFileTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<CalibrationCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) {
                                     ch = '_';
                                 }
                             }
                             return name;
                         });

TEST(PeakValFile, ADirectoryCannotBeRead)
{
    const std::string dir = std::filesystem::temp_directory_path().string();
    const PeakValFile file = readPeakValFile(dir, 192);
    EXPECT_EQ(file.error, "Cannot read peakval file: " + dir);
}

TEST(PeakValFile, AMissingFileIsReportedWithItsPath)
{
    const PeakValFile file = readPeakValFile("/nonexistent/peakval.txt", 192);
    EXPECT_EQ(file.error, "Cannot read peakval file: /nonexistent/peakval.txt");
    EXPECT_FALSE(fileExists("/nonexistent/peakval.txt"));
}

}  // namespace
