/*
 * Starts the frontend_server executable through the shell in a temporary folder and compares its
 * exit code, standard output and standard error. The fixture prepares the folder and its run
 * method redirects both streams to files there and reads them back. A table of command lines goes
 * through one parameterized test; the remaining tests look closer at the verbose dump, ini files,
 * a full simulated sequence and the stop at the power-on.
 */
#include "support/case_name.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct ServerRun {
    int exitCode;
    std::string out;
    std::string err;
};

// The search resumes one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
std::size_t count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

// Runs frontend_server with the arguments (shell words) in the temp folder.
class FrontendServerCliTest : public ::testing::Test {
protected:
    ServerRun run(const std::string& arguments)
    {
        // FRONTEND_SERVER has to be a string literal, as it is joined to its neighbours at compile
        // time. The arguments are left unquoted so that the shell splits them into words, and
        // input from /dev/null keeps a read from waiting for a terminal.
        const std::string command = "cd '" + dir.path().string() + "' && '" FRONTEND_SERVER "' " + arguments +
                                    " >stdout.txt 2>stderr.txt </dev/null";
        const int status = std::system(command.c_str());
        // A shell that did not exit normally gives -1, a code that no test expects.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readWholeFile(dir.file("stdout.txt")),
                readWholeFile(dir.file("stderr.txt"))};
    }

    void SetUp() override
    {
        config = dir.write("mmwave.txt", "CascadeDeviceMap=15\n");
        // Both names are directories on purpose: the table passes folder.ini to -i and chips to
        // -c, and each has to be refused with 78.
        std::filesystem::create_directory(dir.path() / "folder.ini");
        std::filesystem::create_directory(dir.path() / "chips");
    }

    TempDir dir;
    std::string config;
};

const char* const kUsage = "usage: frontend_server OPTIONS";
const char* const kHeader = "An application that processes radar data and emits detections via UDP.";
const char* const kNoFile = "No radar chip configuration file specified";
// On this machine the board's GPIO chip is absent: the run ends at the power-on.
const char* const kNoBoard = "Could not open GPIO device\nERROR: Power on.\n";
const char* const kBanner = "Compatible with TI AWR2243P - ES 1.1 chips\n";

// One row of the table. helpCount is the exact number of usage texts on standard output, so help
// printed twice differs from help printed once, while inStdout and inStderr need only occur
// somewhere in their stream.
struct CliCase {
    const char* what;
    const char* arguments;
    int exitCode;
    std::size_t helpCount;
    const char* inStdout;
    const char* inStderr;
};

// Joins the fixture with the parameter interface, so SetUp prepares a fresh folder for each row.
class FrontendServerExitTest : public FrontendServerCliTest, public ::testing::WithParamInterface<CliCase> {};

TEST_P(FrontendServerExitTest, ExitsWithItsCodeAndMessages)
{
    const CliCase& c = GetParam();
    const ServerRun r = run(c.arguments);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.what << "\n" << r.out << r.err;
    EXPECT_EQ(count(r.out, kUsage), c.helpCount) << c.what;
    EXPECT_NE(r.out.find(c.inStdout), std::string::npos) << c.what << "\n" << r.out;
    EXPECT_NE(r.err.find(c.inStderr), std::string::npos) << c.what << "\n" << r.err;
    // The run sequence starts after every check has passed, unless help was asked for.
    EXPECT_EQ(r.out.find(kBanner) != std::string::npos, (c.exitCode == 0 || c.exitCode == 69) && c.helpCount == 0)
        << c.what;
}

// The codes follow sysexits.h: 64 when there is not exactly one file to use, 66 when the named
// file does not exist, 78 when an option, setting or configuration file is refused, and 69 when
// the checks pass but the power-on fails. Help alone and a lacking file each print the usage once,
// so -h without a file expects 2. The last row passes the same 4:no-boot that is refused under
// platform=sim, yet reaches the power-on: sim_faults matters only to the simulated platform.
INSTANTIATE_TEST_SUITE_P(
    Runs, FrontendServerExitTest,
    ::testing::Values(
        CliCase{"no file: help", "", 64, 1, kHeader, kNoFile},
        CliCase{"missing file", "missing.txt", 66, 0, "", "Radar configuration file does not exist: missing.txt"},
        CliCase{"positional file", "mmwave.txt", 69, 0, kNoBoard, ""},
        CliCase{"help with a file", "--help mmwave.txt", 0, 1, "", ""},
        CliCase{"help without a file: printed twice", "-h", 64, 2, "", kNoFile},
        CliCase{"help with a missing file", "mmwave_nope.txt -h", 66, 1, "", "does not exist"},
        CliCase{"config option wins over positional arguments", "-c mmwave.txt one.txt two.txt", 69, 0, kNoBoard, ""},
        CliCase{"config option naming a missing file", "--config=nope.txt mmwave.txt", 66, 0, "",
                "does not exist: nope.txt"},
        CliCase{"an empty file name", "--config= mmwave.txt", 66, 0, "", "Radar configuration file does not exist: \n"},
        CliCase{"two positional arguments", "mmwave.txt mmwave.txt", 64, 1, "", kNoFile},
        CliCase{"an ini file that is a directory", "-i folder.ini mmwave.txt", 78, 0, "",
                "Cannot load configuration file folder.ini: not a regular file"},
        CliCase{"a chip configuration file that is a directory", "-c chips mmwave.txt", 78, 0, "",
                "Cannot load configuration file chips: not a regular file"},
        CliCase{"an ini file that does not exist", "--ini=none.ini mmwave.txt", 78, 0, "",
                "Cannot load configuration file none.ini: No such file or directory"},
        CliCase{"an undefined option", "--frobnicate mmwave.txt", 78, 0, "", "Unknown option"},
        CliCase{"a missing option argument", "mmwave.txt -c", 78, 0, "", ""},
        CliCase{"the Linux platform", "--define=platform=linux mmwave.txt", 69, 0, kNoBoard, ""},
        CliCase{"an unknown platform", "-Dplatform=vme mmwave.txt", 78, 0, "",
                "platform must be linux or sim, not 'vme'"},
        CliCase{"simulated chip faults", "-Dplatform=sim -Dsim_faults=0:no-boot,3:bad-crc mmwave.txt", 69, 0,
                "ERROR: Could not power up master\n", ""},
        CliCase{"a malformed simulated chip fault", "-Dplatform=sim -Dsim_faults=4:no-boot mmwave.txt", 78, 0, "",
                "sim_faults: '4:no-boot' does not start with a chip 0 to 3 and ':'"},
        CliCase{"an unknown simulated chip fault", "-Dplatform=sim -Dsim_faults=1:melt mmwave.txt", 78, 0, "",
                "sim_faults: unknown fault 'melt'"},
        CliCase{"chip faults without the simulated platform", "-Dsim_faults=4:no-boot mmwave.txt", 69, 0, kNoBoard,
                ""}),
    caseName<CliCase>);

// The framework loads frontend_server.ini from beside the executable: a directory of that name hung
// every start.
TEST_F(FrontendServerCliTest, ADirectoryBesideTheExecutableIsRefused)
{
    namespace fs = std::filesystem;
    fs::create_directory(dir.path() / "bin");
    // Starting through a link makes bin the folder beside the executable, so the ini name can be
    // occupied there without touching the folder of the real program.
    fs::create_symlink(FRONTEND_SERVER, dir.path() / "bin" / "frontend_server");
    fs::create_directory(dir.path() / "bin" / "frontend_server.ini");
    // The command is spelled out because run starts FRONTEND_SERVER by its own path and would
    // bypass the link.
    const std::string command =
        "cd '" + dir.path().string() + "' && bin/frontend_server mmwave.txt " + ">stdout.txt 2>stderr.txt </dev/null";
    const int status = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 78);
    const std::string err = readWholeFile(dir.file("stderr.txt"));
    EXPECT_NE(err.find("frontend_server.ini: not a regular file"), std::string::npos) << err;
    // No banner means that the refusal came before the run sequence began.
    EXPECT_EQ(readWholeFile(dir.file("stdout.txt")).find(kBanner), std::string::npos);
}

TEST_F(FrontendServerCliTest, VerboseDumpsTheCommandLineAndTheConfiguration)
{
    const ServerRun r = run("-v -Dled_serial_device=/tmp/led -Dflag -o out/ mmwave.txt");
    EXPECT_EQ(r.exitCode, 69);
    // Each argument is followed by a space, the last one included, hence the space before the
    // newline.
    EXPECT_NE(r.out.find(" -v -Dled_serial_device=/tmp/led -Dflag -o out/ mmwave.txt \n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(kBanner), std::string::npos);
    // The settings go to standard error, and each line is searched for by itself, so their order
    // is free. The positional file name appears as config, and options given without a value, here
    // -v and -Dflag, appear with nothing after the equals sign.
    for (const char* line : {"Command line:\n", "config = mmwave.txt\n", "output = out/\n", "verbose = \n",
                             "led_serial_device = /tmp/led\n", "flag = \n", "application.name = frontend_server\n"}) {
        EXPECT_NE(r.err.find(line), std::string::npos) << line << "\n" << r.err;
    }
}

TEST_F(FrontendServerCliTest, OutputFolderDefaultsAndIniFilesLoad)
{
    ServerRun r = run("-v mmwave.txt");
    EXPECT_NE(r.err.find("output = /data/raw-radar-data/\n"), std::string::npos) << r.err;

    dir.write("paths.ini", "chrony_command = /opt/fake/chronyc -c sources\n");
    // The second run overwrites stdout.txt and stderr.txt, so r then holds nothing of the first.
    r = run("--ini=paths.ini -v mmwave.txt");
    EXPECT_EQ(r.exitCode, 69);
    EXPECT_NE(r.err.find("chrony_command = /opt/fake/chronyc -c sources\n"), std::string::npos) << r.err;
}

// The -h at the end turns the usual 69 into 0, because the power-on is not tried, but the dump
// asked for with -v is still written.
TEST_F(FrontendServerCliTest, HelpWithAFileStillDumpsButStartsNothing)
{
    const ServerRun r = run("-v mmwave.txt -h");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(count(r.out, kUsage), 1u);
    EXPECT_NE(r.err.find("output = /data/raw-radar-data/\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find(kBanner), std::string::npos);
}

TEST_F(FrontendServerCliTest, TheSimulatedCascadeRunsTheWholeSequenceWithTheSampleConfiguration)
{
    std::string sample = readWholeFile(SAMPLE_CASCADE_CONFIG);
    // The leading newline ties the match to the start of a line, so a longer key ending in
    // frameCount is left alone. Should the sample lose this line, find returns npos and replace
    // throws std::out_of_range, which fails the test.
    sample.replace(sample.find("\nframeCount=0\n"), 13, "\nframeCount=5\n");
    dir.write("sample.txt", sample);
    // Created up front, as -o names it relative to the folder in which run starts the program.
    std::filesystem::create_directory(dir.file("out"));
    const ServerRun r = run("--define=platform=sim -o out sample.txt");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Device map 1 : Frame Start Async event"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("=========== Radar streaming execution Successful =========== \n"), std::string::npos);
    EXPECT_EQ(r.out.find("ERROR"), std::string::npos) << r.out;
    int reports = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "out")) {
        // rfind from position 0 can match only at the start of the name, so this counts names that
        // begin with radar_config_; one run has to leave exactly one.
        reports += entry.path().filename().string().rfind("radar_config_", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(reports, 1);
}

TEST_F(FrontendServerCliTest, OnTheLinuxPlatformWithoutTheBoardOnlyThePowerOnIsTried)
{
    const ServerRun r = run("--define=platform=linux mmwave.txt");
    EXPECT_EQ(r.exitCode, 69);
    const std::size_t start = r.out.find("================= Radar streaming ====================\n\n***OpenGPIO***\n");
    ASSERT_NE(start, std::string::npos) << r.out;
    // Searching from start makes the order part of the check: the chip is opened after the
    // heading.
    EXPECT_NE(r.out.find("Opening GPIO Interface gpiochip4\n", start), std::string::npos);
    // The run ends there: no SPI, no I2C, no LED serial line is opened.
    const std::string tail = std::string(kNoBoard) +
                             "=========== Radar streaming execution Failed =========== \n\n"
                             "=========== Radar streaming: Exit =========== \n\n";
    // Comparing the very end of the output shows that the failed power-on leads straight to the
    // closing lines and that nothing is printed after them.
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << r.out;
    EXPECT_EQ(r.out.find("LED"), std::string::npos);
}

}  // namespace
