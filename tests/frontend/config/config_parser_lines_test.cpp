/*
 * Feeds short configuration texts to the readers and checks how comments, blank lines, line ends
 * and over-long lines, keys and values are treated. Each table row is loaded as the process-wide
 * file, read back through the frame count and compared with the expected number. Two more tests
 * cover readers without an open file and a second open while one is active.
 */
#include "config/mmwave_config_parser.h"
#include "config_file_fixture.h"
#include "support/case_name.h"

#include <string>

namespace {

std::uint16_t frameCountOf()
{
    FrameConfig frame{};
    // A preset no row writes in its text, so getting 777 back means that no line matched the key.
    frame.numFrames = 777;
    readFrameConfig(frame);
    return frame.numFrames;
}

struct LineCase {
    const char* what;
    std::string text;
    std::uint16_t expected;
};

class ConfigLineTest : public ConfigFileTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(ConfigLineTest, ReadsOnlyWhatTheLineRulesAllow)
{
    load(GetParam().text);
    EXPECT_EQ(frameCountOf(), GetParam().expected) << GetParam().what;
}

// 2 + 253 = 255 characters, so the frameCount=9 appended in the table starts exactly where a
// reader taking 255 characters at a time would begin its next piece.
const std::string kLongFiller = "x=" + std::string(253, 'a');

INSTANTIATE_TEST_SUITE_P(
    Lines, ConfigLineTest,
    ::testing::Values(
        LineCase{"a '#' in the first column is a comment", "frameCount=1\n#frameCount=2\n", 1},
        LineCase{"a blank before '#' makes a key nobody knows", "frameCount=1\n #frameCount=2\n", 1},
        LineCase{"empty lines are skipped", "\n\nframeCount=3\n\n", 3},
        LineCase{"a blank line is a pair without value", "frameCount=3\n   \n", 3},
        LineCase{"Windows line ends", "frameCount=4\r\n", 4},
        LineCase{"the tail of a 300-character line is no line of its own",
                 "frameCount=1\n" + kLongFiller + "frameCount=9" + std::string(33, ' ') + "\n", 1},
        LineCase{"a key at the end of a long comment stays commented out",
                 "frameCount=2\n#" + std::string(254, '-') + "frameCount=9\n", 2},
        LineCase{"the head of an over-long line is read", "frameCount=8" + std::string(300, ' ') + "\n", 8},
        LineCase{"an over-long key is cut and matches nothing", "frameCount" + std::string(150, 'k') + "=5\n", 777},
        LineCase{"an over-long value is cut to its field", "frameCount=12" + std::string(150, ' ') + "\n", 12},
        LineCase{"an over-long number is cut to 99 digits", "frameCount=" + std::string(150, '9') + "\n", 0xFFFF}),
    caseName<LineCase>);

TEST_F(ConfigFileTest, ReadersDoNothingWhenNoFileIsOpen)
{
    ASSERT_FALSE(isConfigFileOpen());
    GlobalSettings settings{};
    settings.CascadeDeviceMap = 3;
    readGlobalSettings(settings);
    // The preset value survives, as a reader without a file leaves the record untouched.
    EXPECT_EQ(settings.CascadeDeviceMap, 3);
    EXPECT_NE(closeConfigFile(), 0);
}

TEST_F(ConfigFileTest, ASecondOpenKeepsTheFirstFile)
{
    load("CascadeDeviceMap=1\n");
    const std::string other = dir.write("other.txt", "CascadeDeviceMap=15\n");
    // Reports success although the new path is ignored, so the value read below is 1 and not 15.
    EXPECT_EQ(openConfigFile(other), 0);
    GlobalSettings settings{};
    readGlobalSettings(settings);
    EXPECT_EQ(settings.CascadeDeviceMap, 1);
}

}  // namespace
