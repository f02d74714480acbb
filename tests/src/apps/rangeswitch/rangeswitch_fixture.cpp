/*
 * Prepares the surroundings the rangeswitch program runs in and reads back what it did. Each suite
 * creates a scratch directory with the fake supervisorctl and enters the private namespaces; each
 * test then starts with no mode files and an empty supervisor directory. Helpers plant files there
 * that steer the fake, and the calls it records are compared with the lists built by
 * statusCallsUntil and switchCalls. Anything that start-up detection should see has to be planted
 * before launch or start.
 */
#include "rangeswitch_fixture.h"

#include "private_namespace.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

// Constant-initialised, so tables that other sources build during static initialisation can
// already read them.
const char* const short_group = "radar_streaming_processing_short";
const char* const medium_group = "radar_streaming_processing_medium";
const char* const long_group = "radar_streaming_processing_long";
const char* const ultra_long_group = "radar_streaming_processing_ultra_long";

namespace {

const char* const config_files[] = {"radar_short_range_mmwconfig.txt", "radar_medium_range_mmwconfig.txt",
                                    "radar_long_range_mmwconfig.txt", "radar_ultra_long_range_mmwconfig.txt"};
const fs::path config_dir = "/etc/kelvaro";

}  // namespace

std::string statusCall(const char* group)
{
    return std::string("status ") + group + ":*";
}

// The status calls expected from start-up detection, which asks from short range upwards and stops
// at the first running group. For medium_group that is short, then medium; a null pointer means
// none runs and gives all four.
std::vector<std::string> statusCallsUntil(const char* running_group)
{
    std::vector<std::string> calls;
    for (const char* group : {short_group, medium_group, long_group, ultra_long_group}) {
        calls.push_back(statusCall(group));
        if (running_group && std::string(group) == running_group)
            break;
    }
    return calls;
}

// A switch stops all four groups, the target included, before the one restart: five calls in this
// order.
std::vector<std::string> switchCalls(const char* group)
{
    std::vector<std::string> calls;
    for (const char* each : {short_group, medium_group, long_group, ultra_long_group})
        calls.push_back(std::string("stop ") + each + ":*");
    calls.push_back(std::string("restart ") + group + ":*");
    return calls;
}

std::vector<std::string> joined(std::vector<std::string> first, const std::vector<std::string>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

std::unique_ptr<TempDir> RangeswitchTest::scratch_;
std::string RangeswitchTest::scratch_dir_;
std::string RangeswitchTest::namespace_error_;

void RangeswitchTest::SetUpTestSuite()
{
    // TearDownTestSuite clears scratch_, so a later suite in the same process builds its own
    // directory and overlay.
    if (scratch_)
        return;
    scratch_ = std::make_unique<TempDir>();
    scratch_dir_ = scratch_->path().string();
    fs::create_directory(scratch_dir_ + "/bin");
    fs::create_directory(scratch_dir_ + "/supervisor");
    fs::copy_file(FAKE_SUPERVISORCTL, scratch_dir_ + "/bin/supervisorctl");
    fs::permissions(scratch_dir_ + "/bin/supervisorctl", fs::perms::owner_all | fs::perms::group_read |
                                                             fs::perms::group_exec | fs::perms::others_read |
                                                             fs::perms::others_exec);
    // Kept instead of failing here, so that SetUp can skip each test with the reason.
    namespace_error_ = enterPrivateNamespace(scratch_dir_);
}

void RangeswitchTest::TearDownTestSuite()
{
    if (!scratch_)
        return;
    leavePrivateEtc();
    scratch_.reset();
    scratch_dir_.clear();
}

void RangeswitchTest::SetUp()
{
    // Has to come before the removals: without the overlay they would reach the machine's own
    // /etc/kelvaro.
    if (!namespace_error_.empty())
        GTEST_SKIP() << "no private namespace: " << namespace_error_;
    for (const char* file : config_files)
        fs::remove(config_dir / file);
    // Drops running markers, restart answers and the call log of the previous test, so
    // supervisorCalls starts from nothing.
    for (const fs::directory_entry& entry : fs::directory_iterator(scratch_dir_ + "/supervisor"))
        fs::remove(entry.path());
}

void RangeswitchTest::installConfigFiles(const std::vector<std::uint16_t>& modes)
{
    // The mode is the index into config_files, so it must be 0 to 3.
    for (std::uint16_t mode : modes)
        std::ofstream(config_dir / config_files[mode]) << "# mmWave configuration\n";
}

void RangeswitchTest::installFifoAsConfigFile(std::uint16_t mode)
{
    ASSERT_EQ(mkfifo((config_dir / config_files[mode]).c_str(), 0644), 0);
}

void RangeswitchTest::recordInheritedFds()
{
    std::ofstream(scratch_dir_ + "/supervisor/record_fds");
}

std::string RangeswitchTest::inheritedFds()
{
    std::ifstream in(scratch_dir_ + "/supervisor/inherited_fds");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void RangeswitchTest::setRunning(const char* group)
{
    std::ofstream(scratch_dir_ + "/supervisor/running." + group);
}

void RangeswitchTest::setRestartAnswer(int exit_status, const char* delay_seconds)
{
    std::ofstream(scratch_dir_ + "/supervisor/restart_status") << exit_status << "\n";
    std::ofstream(scratch_dir_ + "/supervisor/restart_delay") << delay_seconds << "\n";
}

std::unique_ptr<RangeswitchProcess> RangeswitchTest::launch()
{
    // Numbers the output files (run1.out, run2.out and so on), so a later launch does not truncate
    // an earlier one's output.
    static int run = 0;
    const char* inherited_path = std::getenv("PATH");
    const std::string path = inherited_path ? inherited_path : "/usr/bin:/bin";
    return std::make_unique<RangeswitchProcess>(
        scratch_dir_ + "/run" + std::to_string(++run),
        std::vector<std::string>{"PATH=" + scratch_dir_ + "/bin:" + path,
                                 "FAKE_SUPERVISORCTL_DIR=" + scratch_dir_ + "/supervisor"});
}

std::unique_ptr<RangeswitchProcess> RangeswitchTest::start()
{
    auto process = launch();
    // EXPECT rather than ASSERT, because a fatal assertion cannot return from a function that
    // yields a value.
    EXPECT_TRUE(process->waitForOutput("Listening", answer_limit)) << "rangeswitch did not start listening";
    return process;
}

std::vector<std::string> RangeswitchTest::supervisorCalls()
{
    return readLines(scratch_dir_ + "/supervisor/calls");
}
