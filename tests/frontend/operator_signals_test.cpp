// The operator's signals, sent as a terminal sends them: to the process group
// of frontend_server running on the simulated cascade with endless frames and
// both dynamic updates.

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// This limit applies to each wait separately, so a test with two waits may take up to 120 seconds
// before it fails.
constexpr auto kPatience = std::chrono::seconds(60);

const char* const kHints = "\nctrl+z to stop capturing\nctrl+c to shutdown\nctrl+\\ to force kill\n";
const char* const kStarted = "\nStarting streaming - DONE\n";
const char* const kSuccess = "=========== Radar streaming execution Successful =========== \n";

// The search resumes one character after each match, so overlapping matches count too: "aa" occurs
// twice in "aaa".
std::size_t count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

// The parts in this order from `from` on; the position after the last, or npos.
std::size_t findInOrder(const std::string& text, const std::vector<std::string>& parts, std::size_t from = 0)
{
    // A start of npos, as a failed find() returns, makes the first search fail as well, so callers
    // can pass a find() result straight in and a missing anchor still fails the check.
    for (const std::string& part : parts) {
        from = text.find(part, from);
        if (from == std::string::npos) {
            return from;
        }
        from += part.size();
    }
    return from;
}

// The order matters, because these lines are compared with findInOrder: map 8 has to stop first
// and map 1 last.
const std::vector<std::string> kStopOfAllChips = {
    "\nStopping streaming\n", "Device map 8 : Sensor Stop successful\n\n", "Device map 4 : Sensor Stop successful\n\n",
    "Device map 2 : Sensor Stop successful\n\n", "Device map 1 : Sensor Stop successful\n\n"};

// The dynamic updates of one start of streaming, slaves first.
std::vector<std::string> updatesOfAllChips()
{
    std::vector<std::string> lines;
    // Each map adds four lines, 16 in all. The two middle lines name no map, so only their place
    // in the order ties them to a chip.
    for (const char* map : {"8", "4", "2", "1"}) {
        lines.push_back(std::string("Device map ") + map + " : Dynamic Profile Configuration success\n");
        lines.push_back("Dynamic profile cfg matched \n");
        lines.push_back("Get chirp configurations are matching with parameters configured via dynChirpConfig \n");
        lines.push_back(std::string("GetChirp Configuration success for deviceMap ") + map + " \n");
    }
    return lines;
}

class OperatorSignalsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The first braced pair spells out its type so that the list's element type can be
        // deduced. With 4000000 standing for 20 ms, one unit is 5 ns, so the sample's 20000000 is
        // 100 ms.
        std::string text = readWholeFile(SAMPLE_CASCADE_CONFIG);
        // Frames of 20 ms keep the updates' waits of a few frame periods short.
        for (const auto& [from, to] :
             {std::pair<std::string, std::string>{"\nLinkDynChirpTest=0\n", "\nLinkDynChirpTest=1\n"},
              {"\nLinkDynProfileTest=0\n", "\nLinkDynProfileTest=1\n"},
              {"\nperiodicity=20000000\n", "\nperiodicity=4000000\n"}}) {
            // The newlines at both ends make the key match as a whole line. A setting missing from
            // the sample fails the fixture here, before a process is started.
            const std::size_t at = text.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            text.replace(at, from.size(), to);
        }
        dir.write("mmwave.txt", text);
        std::filesystem::create_directory(dir.file("out"));
        start();
    }

    void TearDown() override
    {
        // The pid is positive only while there is a child left to reap. The guard also matters for
        // kill(): a pid of 0 would address the test's own process group. SIGKILL ends a suspended
        // child too, and waitpid() then removes the zombie.
        if (pid > 0) {
            kill(-pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    // frontend_server in its own process group, as a shell starts a job.
    void start()
    {
        const std::string out = dir.file("stdout.txt");
        pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Both sides set the group, here and in the parent after the fork, so it exists
            // whichever of them runs first. Otherwise a signal sent to -pid could find no such
            // group.
            setpgid(0, 0);
            // The log is opened before chdir(), so its path resolves as it does in the parent. The
            // relative names "out" and "mmwave.txt" resolve in the temporary directory.
            const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int null = open("/dev/null", O_RDONLY);
            if (fd < 0 || null < 0 || chdir(dir.path().c_str()) != 0) {
                // _exit() leaves the forked copy without running the test program's exit handlers
                // or flushing its copied stdio buffers.
                _exit(127);
            }
            dup2(null, 0);
            // Standard output and error share one open file and so one offset, which keeps their
            // texts in the order written instead of overwriting each other.
            dup2(fd, 1);
            dup2(fd, 2);
            execl(FRONTEND_SERVER, FRONTEND_SERVER, "--define=platform=sim", "-o", "out", "mmwave.txt",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        setpgid(pid, pid);
    }

    std::string output() const { return readWholeFile(dir.file("stdout.txt")); }

    // Waits until the output holds the text `times` times.
    bool waitForOutput(const std::string& text, std::size_t times = 1) const
    {
        // The whole log is read again every 20 ms and the count runs from the start of the
        // process, so waiting for a second block of hints needs `times` = 2, not another call with
        // 1.
        for (const auto end = Clock::now() + kPatience; Clock::now() < end;) {
            if (count(output(), text) >= times) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Call this only while the child has not been reaped: once waitForState() has set pid to 0,
    // kill() would hit the test's own group. A failed assertion here leaves only this helper, not
    // the calling test.
    void signalGroup(int signal) const { ASSERT_EQ(kill(-pid, signal), 0); }

    // The next change of the child's state (stopped or ended); -1 when none comes.
    int waitForState()
    {
        for (const auto end = Clock::now() + kPatience; Clock::now() < end;) {
            int status = 0;
            // WNOHANG keeps the deadline in force, and WUNTRACED makes a suspension visible. Being
            // continued is not reported, so after SIGCONT the next state is a new stop or the end.
            const pid_t got = waitpid(pid, &status, WNOHANG | WUNTRACED);
            if (got == pid) {
                // An ended child has just been reaped and its id may be reused, so TearDown must
                // not signal it. A suspended child keeps its pid and is still killed there.
                if (!WIFSTOPPED(status)) {
                    pid = 0;
                }
                return status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // With the Linux status macros, -1 counts as neither stopped, exited nor signalled, so the
        // callers' assertions fail on it.
        return -1;
    }

    TempDir dir;
    pid_t pid = 0;
};

TEST_F(OperatorSignalsTest, CtrlZStopsThenSuspendsContinueRestartsAndCtrlCShutsDown)
{
    ASSERT_TRUE(waitForOutput(kHints)) << output();

    signalGroup(SIGTSTP);
    const int stopped = waitForState();
    ASSERT_TRUE(WIFSTOPPED(stopped)) << output();
    EXPECT_EQ(WSTOPSIG(stopped), SIGTSTP);
    // Every chip had stopped before the process was suspended.
    const std::string atSuspension = output();
    EXPECT_NE(findInOrder(atSuspension, kStopOfAllChips, atSuspension.find(kHints)), std::string::npos) << atSuspension;

    signalGroup(SIGCONT);
    ASSERT_TRUE(waitForOutput(kHints, 2)) << output();
    std::string out = output();
    // Searching from the last stop line skips the first start of streaming, which would otherwise
    // match.
    const std::size_t restart = out.find("\nStarting streaming\n", out.find(kStopOfAllChips.back()));
    ASSERT_NE(restart, std::string::npos) << out;
    std::vector<std::string> afterContinue = {"Device map 8 : Frame Start Async event",
                                              "Device map 1 : Frame Start Async event"};
    // After the restart both dynamic updates have to run again for the four chips, and only then
    // may the start be reported as done.
    for (const std::string& line : updatesOfAllChips()) {
        afterContinue.push_back(line);
    }
    afterContinue.push_back(kStarted);
    afterContinue.push_back(kHints);
    EXPECT_NE(findInOrder(out, afterContinue, restart), std::string::npos) << out.substr(restart);

    signalGroup(SIGINT);
    const int ended = waitForState();
    ASSERT_TRUE(WIFEXITED(ended)) << output();
    EXPECT_EQ(WEXITSTATUS(ended), 0);
    out = output();
    std::vector<std::string> shutdown = kStopOfAllChips;
    shutdown.push_back("Device map 1 : Power Off API success");
    shutdown.push_back(kSuccess);
    // The last hints block is the one after the restart. Starting there keeps the stop lines of
    // the earlier suspension from satisfying this check.
    EXPECT_NE(findInOrder(out, shutdown, out.rfind(kHints)), std::string::npos) << out;
    EXPECT_EQ(count(out, "\nStarting streaming\n"), 2u);
    EXPECT_EQ(count(out, "ERROR"), 0u) << out;
}

TEST_F(OperatorSignalsTest, ContinueWhileStreamingOnlyPrintsTheHintsAndCtrlBackslashExitsWithoutAStop)
{
    ASSERT_TRUE(waitForOutput(kHints)) << output();
    signalGroup(SIGCONT);
    ASSERT_TRUE(waitForOutput(kHints, 2)) << output();

    signalGroup(SIGQUIT);
    const int ended = waitForState();
    // A normal exit with status 0 shows that the process handled SIGQUIT itself; the signal's
    // default action would have ended it as signalled.
    ASSERT_TRUE(WIFEXITED(ended)) << output();
    EXPECT_EQ(WEXITSTATUS(ended), 0);
    const std::string out = output();
    EXPECT_EQ(count(out, "\nStarting streaming\n"), 1u) << out;
    EXPECT_EQ(count(out, "Stopping streaming"), 0u) << out;
    EXPECT_EQ(count(out, "Power Off"), 0u) << out;
    EXPECT_EQ(count(out, kSuccess), 0u) << out;
}

TEST_F(OperatorSignalsTest, SignalsDuringStartUpNeitherStartStreamingEarlyNorGetLost)
{
    // The firmware download is one of the first steps of the start-up.
    ASSERT_TRUE(waitForOutput("Download in Progress")) << output();
    signalGroup(SIGCONT);
    signalGroup(SIGINT);

    // Nothing more is sent: the stop request waits for the devices and then ends the run.
    const int ended = waitForState();
    ASSERT_TRUE(WIFEXITED(ended)) << output();
    EXPECT_EQ(WEXITSTATUS(ended), 0);
    const std::string out = output();
    // The hints are expected twice: once before the first chip's update, although streaming has
    // not begun, and once after the start is done. The stop may follow only then.
    std::vector<std::string> run = {kHints, "Device map 8 : Dynamic Profile Configuration success", kStarted, kHints};
    run.insert(run.end(), kStopOfAllChips.begin(), kStopOfAllChips.end());
    run.push_back(kSuccess);
    EXPECT_NE(findInOrder(out, run), std::string::npos) << out;
    EXPECT_EQ(count(out, "\nStarting streaming\n"), 1u);
}

TEST_F(OperatorSignalsTest, ASecondCtrlCEndsTheProcessWhileItStops)
{
    ASSERT_TRUE(waitForOutput(kHints)) << output();
    signalGroup(SIGINT);
    // Standard signals do not queue, so two SIGINTs sent back to back could merge into one. The
    // stop must still be running after this pause, or the child would be seen to exit normally.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    signalGroup(SIGINT);
    const int ended = waitForState();
    ASSERT_TRUE(WIFSIGNALED(ended)) << output();
    EXPECT_EQ(WTERMSIG(ended), SIGINT);
}

}  // namespace
