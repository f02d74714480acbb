// frontend_server run whole on the simulated cascade as an operator runs it:
// in its own process group, as a shell starts a job, with the signals a
// terminal sends to the group, its output read through a pipe as a process
// supervisor reads it; and how a run ends, in its closing line and exit code.

#include "frontend/sample_config.h"
#include "support/case_name.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(60);
constexpr auto kPoll = std::chrono::milliseconds(20);

const char* const kHints = "\nctrl+z to stop capturing\nctrl+c to shutdown\nctrl+\\ to force kill\n";
const char* const kStarting = "\nStarting streaming\n";
const char* const kStarted = "\nStarting streaming - DONE\n";
const char* const kStopping = "\nStopping streaming\n";
const char* const kSuccess = "=========== Radar streaming execution Successful =========== \n";
const char* const kFailed = "=========== Radar streaming execution Failed =========== \n";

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
    for (const std::string& part : parts) {
        from = text.find(part, from);
        if (from == std::string::npos) {
            return from;
        }
        from += part.size();
    }
    return from;
}

const std::vector<std::string> kStopOfAllChips = {
    "\nStopping streaming\n", "Device map 8 : Sensor Stop successful\n\n", "Device map 4 : Sensor Stop successful\n\n",
    "Device map 2 : Sensor Stop successful\n\n", "Device map 1 : Sensor Stop successful\n\n"};

// The dynamic updates of one start of streaming, slaves first.
std::vector<std::string> updatesOfAllChips()
{
    std::vector<std::string> lines;
    for (const char* map : {"8", "4", "2", "1"}) {
        lines.push_back(std::string("Device map ") + map + " : Dynamic Profile Configuration success\n");
        lines.push_back("Dynamic profile cfg matched \n");
        lines.push_back("Get chirp configurations are matching with parameters configured via dynChirpConfig \n");
        lines.push_back(std::string("GetChirp Configuration success for deviceMap ") + map + " \n");
    }
    return lines;
}

// Both dynamic updates on every start of streaming, with frames of 20 ms that
// keep the updates' waits of a few frame periods short.
const Settings kDynamicUpdates = {{"LinkDynChirpTest", "1"}, {"LinkDynProfileTest", "1"}, {"periodicity", "4000000"}};

class FrontendServerProcess : public testing::Test {
protected:
    void TearDown() override
    {
        if (pid > 0) {
            kill(-pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (outputFd >= 0) {
            close(outputFd);
        }
    }

    // frontend_server (or the program) on the sample configuration with the
    // settings and on simulated chips with the faults.
    void start(const Settings& settings, const std::string& faults = "", const char* program = FRONTEND_SERVER)
    {
        dir.write("mmwave.txt", sampleConfigWith(settings));
        std::filesystem::create_directory(dir.file("out"));
        const std::string faultSetting = "--define=sim_faults=" + faults;
        int fds[2];
        ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
        pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            setpgid(0, 0);
            const int null = open("/dev/null", O_RDONLY);
            if (null < 0 || chdir(dir.path().c_str()) != 0 || dup2(null, 0) < 0 || dup2(fds[1], 1) < 0 ||
                dup2(fds[1], 2) < 0) {
                _exit(127);
            }
            execl(program, program, "--define=platform=sim", faultSetting.c_str(), "-o", "out", "mmwave.txt",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        setpgid(pid, pid);
        close(fds[1]);
        outputFd = fds[0];
        ASSERT_EQ(fcntl(outputFd, F_SETFL, O_NONBLOCK), 0);
    }

    // Everything the child has written so far. Read at every poll, so that a
    // full pipe never holds the child up.
    const std::string& output()
    {
        char buffer[4096];
        ssize_t n;
        while ((n = read(outputFd, buffer, sizeof buffer)) > 0) {
            out.append(buffer, static_cast<std::size_t>(n));
        }
        return out;
    }

    // Waits until the output holds the text `times` times; false when the
    // deadline passes or the child stops or ends without it.
    bool waitForOutput(const std::string& text, std::size_t times = 1)
    {
        for (const auto end = Clock::now() + kPatience; Clock::now() < end;) {
            if (count(output(), text) >= times) {
                return true;
            }
            if (pollState()) {
                return count(output(), text) >= times;
            }
            std::this_thread::sleep_for(kPoll);
        }
        return false;
    }

    void signalGroup(int signal) const { ASSERT_EQ(kill(-pid, signal), 0); }

    // The next change of the child's state (stopped or ended); -1 when none
    // comes before the deadline.
    int waitForState()
    {
        for (const auto end = Clock::now() + kPatience; Clock::now() < end;) {
            output();
            if (pollState()) {
                const int status = *state;
                state.reset();
                return status;
            }
            std::this_thread::sleep_for(kPoll);
        }
        return -1;
    }

    // The exit code once the child has ended; -1 when it stopped instead, was
    // killed or still runs at the deadline.
    int waitForExit()
    {
        const int status = waitForState();
        return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // A Ctrl-Z once the frames stream, and the wait for their stop.
    void ctrlZWhileStreaming()
    {
        ASSERT_TRUE(waitForOutput(kHints)) << output();
        signalGroup(SIGTSTP);
        ASSERT_TRUE(waitForOutput("Device map 1 : Sensor Stop")) << output();
    }

    // False when the child stops or ends within the time; its output is read all along.
    bool keepsRunningFor(std::chrono::milliseconds time)
    {
        for (const auto end = Clock::now() + time; Clock::now() < end;) {
            if (pollState()) {
                return false;
            }
            output();
            std::this_thread::sleep_for(kPoll);
        }
        return true;
    }

    // Six Ctrl-Z/continue pairs 50 ms apart, as an impatient operator sends them.
    void burstOfPairs()
    {
        for (int pair = 0; pair < 6; ++pair) {
            signalGroup(SIGTSTP);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            signalGroup(SIGCONT);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    // Waits until every start of the frames begun after `from` has ended and
    // then nothing has been printed for a second and a half; false when the
    // deadline passes or the child stops or ends first.
    bool waitUntilSettled(std::size_t from)
    {
        constexpr auto kQuiet = std::chrono::milliseconds(1500);
        std::size_t size = output().size();
        auto quietSince = Clock::now();
        for (const auto end = Clock::now() + kPatience; Clock::now() < end;) {
            if (pollState()) {
                return false;
            }
            const std::string& out = output();
            if (out.size() != size) {
                size = out.size();
                quietSince = Clock::now();
            }
            const std::string since = out.substr(from);
            if (count(since, kStarting) == count(since, kStarted) && Clock::now() - quietSince >= kQuiet) {
                return true;
            }
            std::this_thread::sleep_for(kPoll);
        }
        return false;
    }

    TempDir dir;
    pid_t pid = 0;

private:
    // Keeps a change of the child's state until waitForState takes it; true while one is kept.
    bool pollState()
    {
        int status = 0;
        if (!state && pid > 0 && waitpid(pid, &status, WNOHANG | WUNTRACED) == pid) {
            state = status;
            if (!WIFSTOPPED(status)) {
                // Ended: the pipe holds all it wrote.
                pid = 0;
                fcntl(outputFd, F_SETFL, 0);
                output();
            }
        }
        return state.has_value();
    }

    int outputFd = -1;
    std::string out;
    std::optional<int> state;
};

class OperatorSignalsTest : public FrontendServerProcess {};

TEST_F(OperatorSignalsTest, CtrlZStopsThenSuspendsContinueRestartsAndCtrlCShutsDown)
{
    start(kDynamicUpdates);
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
    const std::size_t restart = out.find("\nStarting streaming\n", out.find(kStopOfAllChips.back()));
    ASSERT_NE(restart, std::string::npos) << out;
    std::vector<std::string> afterContinue = {"Device map 8 : Frame Start Async event",
                                              "Device map 1 : Frame Start Async event"};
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
    EXPECT_NE(findInOrder(out, shutdown, out.rfind(kHints)), std::string::npos) << out;
    EXPECT_EQ(count(out, "\nStarting streaming\n"), 2u);
    EXPECT_EQ(count(out, "ERROR"), 0u) << out;
}

TEST_F(OperatorSignalsTest, ContinueWhileStreamingOnlyPrintsTheHintsAndCtrlBackslashExitsWithoutAStop)
{
    start(kDynamicUpdates);
    ASSERT_TRUE(waitForOutput(kHints)) << output();
    signalGroup(SIGCONT);
    ASSERT_TRUE(waitForOutput(kHints, 2)) << output();

    signalGroup(SIGQUIT);
    const int ended = waitForState();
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
    start(kDynamicUpdates);
    // The firmware download is one of the first steps of the start-up.
    ASSERT_TRUE(waitForOutput("Download in Progress")) << output();
    signalGroup(SIGCONT);
    signalGroup(SIGINT);

    // Nothing more is sent: the stop request waits for the devices and then ends the run.
    const int ended = waitForState();
    ASSERT_TRUE(WIFEXITED(ended)) << output();
    EXPECT_EQ(WEXITSTATUS(ended), 0);
    const std::string out = output();
    std::vector<std::string> run = {"Device map 8 : Dynamic Profile Configuration success", kStarted, kHints};
    run.insert(run.end(), kStopOfAllChips.begin(), kStopOfAllChips.end());
    run.push_back(kSuccess);
    EXPECT_NE(findInOrder(out, run), std::string::npos) << out;
    EXPECT_EQ(count(out, kStarting), 1u);
    // The Ctrl-C took the continue's place: the only hints are the run's own, once the frames stream.
    EXPECT_EQ(count(out, kHints), 1u) << out;
}

TEST_F(OperatorSignalsTest, ASecondCtrlCEndsTheProcessWhileItStops)
{
    start(kDynamicUpdates);
    ASSERT_TRUE(waitForOutput(kHints)) << output();
    signalGroup(SIGINT);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    signalGroup(SIGINT);
    const int ended = waitForState();
    ASSERT_TRUE(WIFSIGNALED(ended)) << output();
    EXPECT_EQ(WTERMSIG(ended), SIGINT);
}

TEST_F(OperatorSignalsTest, CtrlCEndsAFixedNumberOfFramesAtOnceAndEveryLineComesAsItIsPrinted)
{
    // A hundred frames of 100 ms: ten seconds, after which the chips would have stopped on their own.
    start({{"frameCount", "100"}});
    ASSERT_TRUE(waitForOutput(kStarted)) << "the start of the frames did not come through the pipe\n" << output();

    signalGroup(SIGINT);
    ASSERT_EQ(waitForExit(), 0) << output();
    const std::string out = output();
    // Every chip still streamed when it was stopped.
    std::vector<std::string> shutdown = kStopOfAllChips;
    shutdown.push_back("Device map 1 : Power Off API success");
    shutdown.push_back(kSuccess);
    EXPECT_NE(findInOrder(out, shutdown, out.find(kStarted)), std::string::npos) << out;
    EXPECT_EQ(count(out, "Frame is already stopped"), 0u) << out;
}

TEST_F(OperatorSignalsTest, AContinueWithinTheSecondBeforeTheSuspensionKeepsTheProgramStreaming)
{
    start({});
    ASSERT_NO_FATAL_FAILURE(ctrlZWhileStreaming());

    signalGroup(SIGCONT);
    ASSERT_TRUE(waitForOutput(kStarted, 2)) << "the program did not stream again\n" << output();
    ASSERT_TRUE(waitForOutput(kHints, 2)) << output();
    // Past the second the suspension would have come at.
    EXPECT_TRUE(keepsRunningFor(std::chrono::milliseconds(1500))) << "the continue did not call the suspension off\n"
                                                                  << output();
    EXPECT_EQ(count(output(), "\nStopping streaming\n"), 1u) << output();

    signalGroup(SIGINT);
    ASSERT_EQ(waitForExit(), 0) << output();
    EXPECT_EQ(count(output(), kSuccess), 1u) << output();
}

TEST_F(OperatorSignalsTest, ACtrlCWithinTheSecondBeforeTheSuspensionShutsDownInstead)
{
    start({});
    ASSERT_NO_FATAL_FAILURE(ctrlZWhileStreaming());

    signalGroup(SIGINT);
    ASSERT_EQ(waitForExit(), 0) << "the program did not end\n" << output();
    const std::string out = output();
    EXPECT_EQ(count(out, "\nStopping streaming\n"), 1u) << out;
    EXPECT_NE(findInOrder(out, {kStopOfAllChips.back(), "Device map 1 : Power Off API success", kSuccess}),
              std::string::npos)
        << out;
}

// A command for every signal of a burst stops and starts the frames six times.
// One wish does it a few times at most, whatever the timing: the first stop and
// the start that follows it, which outlasts the burst, then the last wish.
void expectNoBacklog(const std::string& burst)
{
    EXPECT_LE(count(burst, kStopping), 3u) << burst;
    EXPECT_LE(count(burst, kStarting), 3u) << burst;
}

// A burst of signals sets one wish, the last one's: it leaves at most one stop
// and one start under way or due, never one command for every signal.
TEST_F(OperatorSignalsTest, ABurstThenACtrlCStartsNothingAfterTheCtrlC)
{
    start(kDynamicUpdates);
    ASSERT_TRUE(waitForOutput(kHints)) << output();
    burstOfPairs();
    const std::size_t atCtrlC = output().size();
    signalGroup(SIGINT);

    ASSERT_EQ(waitForExit(), 0) << output();
    const std::string out = output();
    EXPECT_EQ(count(out.substr(atCtrlC), kStarting), 0u) << "frames started after the Ctrl-C\n" << out.substr(atCtrlC);
    EXPECT_NE(out.find(kSuccess, atCtrlC), std::string::npos) << out;
}

TEST_F(OperatorSignalsTest, ABurstEndingInAContinueLeavesTheFramesStreamingWithNothingLeftToDo)
{
    start(kDynamicUpdates);
    ASSERT_TRUE(waitForOutput(kHints)) << output();
    const std::size_t atBurst = output().size();
    burstOfPairs();

    ASSERT_TRUE(waitUntilSettled(atBurst)) << "the program did not settle after the burst\n" << output();
    const std::string burst = output().substr(atBurst);
    expectNoBacklog(burst);

    // The frames stream: the run's own stop finds every chip streaming.
    const std::size_t atCtrlC = output().size();
    signalGroup(SIGINT);
    ASSERT_EQ(waitForExit(), 0) << output();
    std::vector<std::string> shutdown = kStopOfAllChips;
    shutdown.push_back(kSuccess);
    EXPECT_NE(findInOrder(output(), shutdown, atCtrlC), std::string::npos) << output().substr(atCtrlC);
}

TEST_F(OperatorSignalsTest, ABurstEndingInACtrlZSuspendsOnceWithTheFramesStopped)
{
    start(kDynamicUpdates);
    ASSERT_TRUE(waitForOutput(kHints)) << output();
    const std::size_t atBurst = output().size();
    burstOfPairs();
    signalGroup(SIGTSTP);

    const int stopped = waitForState();
    ASSERT_TRUE(WIFSTOPPED(stopped)) << output();
    const std::string burst = output().substr(atBurst);
    expectNoBacklog(burst);
    EXPECT_NE(findInOrder(burst, kStopOfAllChips, burst.rfind(kStarting)), std::string::npos)
        << "suspended with the chips streaming\n"
        << burst;

    const std::size_t atContinue = output().size();
    signalGroup(SIGCONT);
    ASSERT_TRUE(waitForOutput(kStarted, count(output(), kStarted) + 1)) << output();
    EXPECT_TRUE(keepsRunningFor(std::chrono::milliseconds(1500))) << "suspended a second time\n" << output();
    EXPECT_EQ(count(output().substr(atContinue), kStopping), 0u) << output().substr(atContinue);
    signalGroup(SIGINT);
    ASSERT_EQ(waitForExit(), 0) << output();
}

// A shell's `kill -INT %1; fg` on the suspended program: the continue comes
// after the Ctrl-C, and the run ends without starting the frames again.
TEST_F(OperatorSignalsTest, AContinueAfterTheCtrlCStartsNothing)
{
    start({});
    ASSERT_NO_FATAL_FAILURE(ctrlZWhileStreaming());
    const int stopped = waitForState();
    ASSERT_TRUE(WIFSTOPPED(stopped)) << output();

    const std::size_t atCtrlC = output().size();
    signalGroup(SIGINT);
    signalGroup(SIGCONT);
    ASSERT_EQ(waitForExit(), 0) << output();
    const std::string after = output().substr(atCtrlC);
    EXPECT_EQ(count(after, kStarting), 0u) << "frames started after the Ctrl-C\n" << after;
    EXPECT_EQ(count(after, kHints), 0u) << after;
    EXPECT_NE(after.find(kSuccess), std::string::npos) << after;
}

// The signal thread held for a second just after it takes the signal, as a
// loaded machine can hold it, while the Ctrl-Z's second runs out: the decision
// on the suspension must still see the signal.
class HeldSignalThreadTest : public FrontendServerProcess, public testing::WithParamInterface<int> {};

TEST_P(HeldSignalThreadTest, ASignalTakenBeforeTheSuspensionCallsItOff)
{
    start({}, "", HELD_SIGNALS_FRONTEND_SERVER);
    ASSERT_NO_FATAL_FAILURE(ctrlZWhileStreaming());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    signalGroup(GetParam());

    if (GetParam() == SIGCONT) {
        EXPECT_TRUE(keepsRunningFor(std::chrono::milliseconds(2500))) << "suspended although a continue was taken\n"
                                                                      << output();
        ASSERT_TRUE(waitForOutput(kStarted, 2)) << output();
        signalGroup(SIGINT);
    }
    const int ended = waitForState();
    ASSERT_TRUE(WIFEXITED(ended)) << (WIFSTOPPED(ended) ? "suspended although the signal was taken\n" : "") << output();
    EXPECT_EQ(WEXITSTATUS(ended), 0);
    EXPECT_NE(output().find(kSuccess), std::string::npos) << output();
}

INSTANTIATE_TEST_SUITE_P(Signals, HeldSignalThreadTest, testing::Values(SIGCONT, SIGINT),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGCONT ? "Continue" : "CtrlC");
                         });

// A Ctrl-Z while the run sequence starts the frames: its stop waits until the
// start has ended, with the streaming lock, and the signal that follows it must not.
struct StartInProgressCase {
    const char* what;
    Settings settings;
    const char* faults;
    // Printed once the start, which holds the lock, has ended.
    const char* startEnded;
    int exitCode;
    const char* closingLine;
};

class SignalAfterCtrlZTest : public FrontendServerProcess, public testing::WithParamInterface<StartInProgressCase> {
protected:
    void ctrlZWhileTheFramesStart()
    {
        start(GetParam().settings, GetParam().faults);
        ASSERT_TRUE(waitForOutput("\nStarting streaming\n")) << output();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        signalGroup(SIGTSTP);
        // Long enough for the Ctrl-Z to be taken before the next signal.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
};

TEST_P(SignalAfterCtrlZTest, CtrlBackslashExitsBeforeTheStartEnds)
{
    ASSERT_NO_FATAL_FAILURE(ctrlZWhileTheFramesStart());
    signalGroup(SIGQUIT);
    ASSERT_EQ(waitForExit(), 0) << output();
    const std::string out = output();
    EXPECT_EQ(count(out, GetParam().startEnded), 0u) << "the exit waited for the start to end\n" << out;
    EXPECT_EQ(count(out, "Power Off"), 0u) << out;
}

TEST_P(SignalAfterCtrlZTest, CtrlCEndsTheRunWithoutASuspension)
{
    ASSERT_NO_FATAL_FAILURE(ctrlZWhileTheFramesStart());
    signalGroup(SIGINT);
    const int ended = waitForState();
    ASSERT_TRUE(WIFEXITED(ended)) << (WIFSTOPPED(ended) ? "suspended after the Ctrl-C\n" : "") << output();
    EXPECT_EQ(WEXITSTATUS(ended), GetParam().exitCode) << output();
    const std::string out = output();
    EXPECT_NE(findInOrder(out, {GetParam().startEnded, "Device map 1 : Power Off API success", GetParam().closingLine}),
              std::string::npos)
        << out;
    // The Ctrl-Z's stop, still waiting for the start to end when the Ctrl-C came, never begins: a stop
    // after the start is the run's own, after its last message to the LED controller.
    const std::size_t startEnded = out.find(GetParam().startEnded);
    const std::size_t stop = out.find(kStopping, startEnded);
    if (stop != std::string::npos) {
        EXPECT_LT(out.find("LED controller", startEnded), stop) << "the Ctrl-Z's stop began after the Ctrl-C\n" << out;
    }
}

INSTANTIATE_TEST_SUITE_P(Starts, SignalAfterCtrlZTest,
                         testing::Values(StartInProgressCase{"frames that never start on a slave",
                                                             {{"frameCount", "30"}},
                                                             "2:no-frame-start",
                                                             "Device map 4 : Sensor Start failed",
                                                             69,
                                                             kFailed},
                                         StartInProgressCase{"the dynamic updates", kDynamicUpdates, "", kStarted, 0,
                                                             kSuccess}),
                         caseName<StartInProgressCase>);

struct ConfigurationStepCase {
    const char* what;
    const char* line;
};

class CtrlZDuringConfigurationTest : public FrontendServerProcess,
                                     public testing::WithParamInterface<ConfigurationStepCase> {};

// The frames start within the second between the Ctrl-Z and the suspension.
TEST_P(CtrlZDuringConfigurationTest, SuspendsOnlyOnceTheFramesHaveStopped)
{
    start({});
    ASSERT_TRUE(waitForOutput(GetParam().line)) << output();
    signalGroup(SIGTSTP);
    const int stopped = waitForState();
    ASSERT_TRUE(WIFSTOPPED(stopped)) << output();
    const std::string atSuspension = output();
    const std::size_t lastStart = atSuspension.rfind("\nStarting streaming\n");
    if (lastStart != std::string::npos) {
        EXPECT_NE(findInOrder(atSuspension, kStopOfAllChips, lastStart), std::string::npos)
            << "suspended with the chips streaming\n"
            << atSuspension;
    }

    signalGroup(SIGCONT);
    ASSERT_TRUE(waitForOutput(kStarted, count(atSuspension, kStarted) + 1)) << output();
    signalGroup(SIGINT);
    ASSERT_EQ(waitForExit(), 0) << output();
    EXPECT_NE(findInOrder(output(), {kStarted, kStopOfAllChips.back(), kSuccess}, atSuspension.size()),
              std::string::npos)
        << output();
}

INSTANTIATE_TEST_SUITE_P(Steps, CtrlZDuringConfigurationTest,
                         testing::Values(ConfigurationStepCase{"the static configuration",
                                                               "Device map 15 : Basic/Static configuration success"},
                                         ConfigurationStepCase{"the last frame configuration",
                                                               "Device map 14 : Frame Configuration success"}),
                         caseName<ConfigurationStepCase>);

TEST_F(OperatorSignalsTest, AContinueAfterAStopThatFailedOnOneChipStartsTheChipsAgainAndTheRunEndsFailed)
{
    start({}, "3:no-frame-end");
    ASSERT_NO_FATAL_FAILURE(ctrlZWhileStreaming());
    EXPECT_NE(
        findInOrder(output(), {"\nStopping streaming\n", "Device map 8 : Sensor Stop failed with error code -8 \n\n",
                               "Device map 4 : Sensor Stop successful", "Device map 2 : Sensor Stop successful",
                               "Device map 1 : Sensor Stop successful"}),
        std::string::npos)
        << output();

    const std::size_t continued = output().size();
    signalGroup(SIGCONT);
    ASSERT_TRUE(waitForOutput(kStarted, 2)) << "the continue started no chip\n" << output();
    ASSERT_TRUE(waitForOutput(kHints, 2)) << output();
    EXPECT_NE(findInOrder(output(),
                          {"\nStarting streaming\n", "Device map 8 : Frame Start Async event",
                           "Device map 4 : Frame Start Async event", "Device map 2 : Frame Start Async event",
                           "Device map 1 : Frame Start Async event", kStarted, kHints},
                          continued),
              std::string::npos)
        << output().substr(continued);

    signalGroup(SIGINT);
    ASSERT_EQ(waitForExit(), 69) << output();
    const std::string out = output();
    EXPECT_NE(findInOrder(out, {"Device map 8 : Sensor Stop failed with error code -8 \n\n", kFailed}, continued),
              std::string::npos)
        << out;
    EXPECT_EQ(count(out, kSuccess), 0u) << out;
}

struct EndingCase {
    const char* what;
    const char* faults;
    const char* frameCount;
    int exitCode;
    std::vector<std::string> lines;
    const char* absent;
};

class RunEndingTest : public FrontendServerProcess, public testing::WithParamInterface<EndingCase> {};

TEST_P(RunEndingTest, TheClosingLineAndTheExitCodeSayHowTheRunEnded)
{
    const EndingCase& c = GetParam();
    // Frames of 20 ms: five of them end a clean run in a tenth of a second.
    start({{"frameCount", c.frameCount}, {"periodicity", "4000000"}}, c.faults);
    ASSERT_EQ(waitForExit(), c.exitCode) << output();
    const std::string out = output();
    EXPECT_NE(findInOrder(out, c.lines), std::string::npos) << out;
    EXPECT_EQ(out.find(c.absent), std::string::npos) << c.absent << "\n" << out;
    // The polling thread is stopped once, by the power-off or by what ends the run early.
    EXPECT_EQ(count(out, "***** rlsStopIrqPollingThread"), 1u) << out;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RunEndingTest,
    testing::Values(
        EndingCase{"a clean run", "", "5", 0, {kStarted, "Device map 1 : Power Off API success", kSuccess}, kFailed},
        EndingCase{"frames that do not start on a slave",
                   "2:no-frame-start",
                   "0",
                   69,
                   {"Device map 4 : Sensor Start failed with error code -8 \n\n",
                    "Device map 1 : Power Off API success", kFailed},
                   "ctrl+c"},
        EndingCase{"a master that never boots",
                   "0:no-boot",
                   "5",
                   69,
                   {"ERROR: Could not power up master\n", "ERROR: Starting devices failed\n", kFailed},
                   kSuccess},
        EndingCase{"a slave that never boots",
                   "2:no-boot",
                   "5",
                   69,
                   {"ERROR: Could not power up Device 1\nERROR: Starting devices failed\n", kFailed},
                   kSuccess},
        EndingCase{"a slave's boot event without its payload",
                   "2:short-payload",
                   "5",
                   0,
                   {"Device map 4 : MSS Power Up Async event\n\nNULL payload!\nDevice map", kSuccess},
                   kFailed}),
    caseName<EndingCase>);

}  // namespace
