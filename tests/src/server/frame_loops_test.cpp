/*
 * Tests the loops that hand frames to a processor, from recordings or live, along with the SIGINT
 * handler and the listing of raw files. The loops take any type with the right member functions,
 * so small processors defined here record what they were given or fail on purpose. Control goes
 * through the global flag running: a frame limit, a replay error or SIGINT clears it, whereas
 * reaching the end of the files leaves it set. Tests therefore have to set it again before another
 * loop can run.
 */
#include "server/frame_loops.h"
#include "support/captured_log.h"
#include "support/scratch_directory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

// Frames of four bytes; each call records the frame it read and the timestamp line it used.
struct FakeProcessor {
    std::vector<std::string> frames;
    // Counts from 1 and is compared with the number of frames recorded so far, so -1 never
    // matches.
    int fail_at_call = -1;
    int live_calls = 0;

    // Every second call fails: calls 1, 2 and 3 return 0, -1 and 0.
    int processFrame() { return ++live_calls % 2 == 0 ? -1 : 0; }

    // Adds no suffix, so a recorded "B001" shows that the loop used this overload, and "A003@"
    // that it used the one with timestamps but found no line left.
    int frameFromFile(std::istream& raw) { return take(raw, ""); }

    int frameFromFile(std::istream& raw, std::istream& timestamps)
    {
        std::string line;
        // Past the end of the timestamps the line stays empty and the frame is still taken.
        std::getline(timestamps, line);
        return take(raw, "@" + line);
    }

    int take(std::istream& raw, const std::string& suffix)
    {
        char frame[4];
        // Fewer than four bytes left count as a failed read, and nothing is recorded for them.
        if (!raw.read(frame, sizeof(frame))) {
            return -1;
        }
        // The frame is recorded before the result is chosen, so the failing frame is in the list
        // too.
        frames.push_back(std::string(frame, sizeof(frame)) + suffix);
        return static_cast<int>(frames.size()) == fail_at_call ? -7 : 0;
    }
};

class FrameLoops : public testing::Test {
protected:
    void SetUp() override
    {
        // The flag is shared by the whole process and may have been cleared by an earlier test.
        running.store(true);
        std::filesystem::create_directory("rec");
        // b.raw is created first, so the order of replay cannot come from the order of creation.
        // a.raw holds three frames and two spare bytes but has only two timestamps, and a.dat must
        // be ignored for its extension.
        std::ofstream("rec/b.raw") << "B001B002B003";
        std::ofstream("rec/a.raw") << "A001A002A003xx";
        std::ofstream("rec/a.timestamps") << "1\n2\n";
        std::ofstream("rec/a.dat") << "D001";
    }
    void TearDown() override { running.store(true); }

    ScratchDirectory scratch;
    FakeProcessor processor;
    Poco::Logger& logger = Poco::Logger::get("FrameLoopsTest");
};

TEST_F(FrameLoops, ReplaysRawFilesOfAFolderInNameOrderWithTheirTimestamps)
{
    CapturedLog log("FrameLoopsTest");
    const ReplayList files = rawFilesOfFolder("rec");
    // A limit of 0 means no limit.
    runReplayLoop(processor, files, 0, logger);

    const std::vector<std::string> expected = {"A001@1", "A002@2", "A003@", "B001", "B002", "B003"};
    EXPECT_EQ(processor.frames, expected);
    const std::string folder = std::filesystem::absolute("rec").string();
    EXPECT_TRUE(log.contains("Using timestamps file: " + folder + "/a.timestamps"));
    EXPECT_TRUE(log.contains("Processing file: " + folder + "/b.raw"));
    EXPECT_TRUE(log.contains("No timestamps file found"));
    EXPECT_TRUE(running.load());
}

TEST_F(FrameLoops, FrameLimitCountsAcrossFiles)
{
    // The limit of 4 is used up by three frames of a.raw and the first of b.raw.
    runReplayLoop(processor, rawFilesOfFolder("rec"), 4, logger);
    const std::vector<std::string> expected = {"A001@1", "A002@2", "A003@", "B001"};
    EXPECT_EQ(processor.frames, expected);
    EXPECT_FALSE(running.load());
}

TEST_F(FrameLoops, AFrameErrorEndsTheWholeReplay)
{
    CapturedLog log("FrameLoopsTest");
    processor.fail_at_call = 2;
    runReplayLoop(processor, rawFilesOfFolder("rec"), 0, logger);
    // Neither the third frame of a.raw nor anything of b.raw may be read after the error.
    EXPECT_EQ(processor.frames.size(), 2u);
    EXPECT_TRUE(log.contains("Error processing radar frame: -7"));
    EXPECT_FALSE(running.load());
}

TEST_F(FrameLoops, AFileThatDoesNotOpenIsReportedAndTheNextOneReplayed)
{
    CapturedLog log("FrameLoopsTest");
    // The result counts the files that could not be opened, here the missing one and the
    // directory, and not the frames.
    EXPECT_EQ(runReplayLoop(processor, ReplayList{"missing.raw", "rec", "rec/b.raw"}, 0, logger), 2u);
    const std::vector<std::string> expected = {"B001", "B002", "B003"};
    EXPECT_EQ(processor.frames, expected);
    EXPECT_TRUE(log.contains("Unable to open raw data file: missing.raw"));
    EXPECT_TRUE(log.contains("Unable to open raw data file: rec"));
    // For a recording that does not open, its timestamps file must not be mentioned either.
    EXPECT_FALSE(log.contains("missing.timestamps"));
}

TEST_F(FrameLoops, AShortTimestampsFileIsReportedOnceNamingTheFirstFrameWithoutALine)
{
    // One line for three frames, so the warning has to name frame 2; for a.raw, with two lines, it
    // names frame 3.
    std::ofstream("rec/b.timestamps") << "7\n";
    CapturedLog log("FrameLoopsTest");
    EXPECT_EQ(runReplayLoop(processor, rawFilesOfFolder("rec"), 0, logger), 0u);
    const std::vector<std::string> expected = {"A001@1", "A002@2", "A003@", "B001@7", "B002@", "B003@"};
    EXPECT_EQ(processor.frames, expected);
    const std::string folder = std::filesystem::absolute("rec").string();
    std::vector<std::string> warnings;
    for (const auto& m : log.messages()) {
        // Keeps only the messages that start this way, so the comparison below also catches a
        // repeated warning.
        if (m.rfind("Timestamps file ", 0) == 0) {
            warnings.push_back(m);
        }
    }
    EXPECT_EQ(warnings,
              (std::vector<std::string>{"Timestamps file " + folder + "/a.timestamps has no line for frame 3 of " +
                                            folder + "/a.raw: its time is 0, as for every later frame of the file",
                                        "Timestamps file " + folder + "/b.timestamps has no line for frame 2 of " +
                                            folder + "/b.raw: its time is 0, as for every later frame of the file"}));
}

// What a file holds beyond its last whole frame is never processed: said once per file, with its size.
// A file that holds nothing is said to be empty instead, and the files after it are still replayed.
TEST_F(FrameLoops, APartialFrameAtTheEndOfAFileIsReportedWithItsSizeAndAnEmptyFileAsEmpty)
{
    // An empty file that sorts between a.raw and b.raw, so the replay has to get past it.
    std::ofstream("rec/ab.raw");
    std::ofstream("rec/c.raw") << "C";
    CapturedLog log("FrameLoopsTest");
    runReplayLoop(processor, rawFilesOfFolder("rec"), 0, logger);
    EXPECT_EQ(processor.frames, (std::vector<std::string>{"A001@1", "A002@2", "A003@", "B001", "B002", "B003"}));
    const std::string folder = std::filesystem::absolute("rec").string();
    std::vector<std::string> warnings;
    for (const auto& m : log.messages()) {
        if (m.rfind("Raw data file ", 0) == 0) {
            warnings.push_back(m);
        }
    }
    // a.raw has 14 bytes, of which three frames use 12, leaving 2. The single byte of c.raw is a
    // partial frame, not an empty file, and b.raw, which ends on a frame boundary, gets no
    // warning.
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "Raw data file " + folder + "/a.raw ends in a partial frame: 2 bytes not processed",
                            "Raw data file " + folder + "/ab.raw is empty: it holds no frame",
                            "Raw data file " + folder + "/c.raw ends in a partial frame: 1 bytes not processed"}));
}

// A read that fails gets nothing, as the end of an empty file does, but says nothing of the file's size.
TEST_F(FrameLoops, AFileWhoseFirstReadFailsIsNotCalledEmpty)
{
    struct FailingRead {
        int frameFromFile(std::istream& raw)
        {
            // The bad bit marks a read error, which the loop must tell apart from an ordinary end
            // of file.
            raw.setstate(std::ios::badbit);
            return -1;
        }
        // The loop chooses between the two overloads at run time, so both must exist for it to
        // compile.
        int frameFromFile(std::istream& raw, std::istream&) { return frameFromFile(raw); }
    } failing;
    CapturedLog log("FrameLoopsTest");
    runReplayLoop(failing, ReplayList{"rec/b.raw"}, 0, logger);
    EXPECT_TRUE(log.contains("Processing file: rec/b.raw"));
    EXPECT_FALSE(log.contains("is empty"));
}

TEST_F(FrameLoops, LiveFramesGoOnAfterErrorsUntilTheLimit)
{
    CapturedLog log("FrameLoopsTest");
    // The second call fails, yet the loop goes on to the third: failed attempts count towards the
    // limit but do not end it.
    runLiveLoop(processor, 3, logger);
    EXPECT_EQ(processor.live_calls, 3);
    EXPECT_TRUE(log.contains("Error processing radar frame: -1"));
    // Reaching the limit cleared the flag, and without this line the second loop would not start.
    running.store(true);
    processor.live_calls = 0;
    runLiveLoop(processor, 1, logger);
    EXPECT_EQ(processor.live_calls, 1);
}

// A lasting acquisition fault is retried about once per frame period, not as fast as it fails.
TEST_F(FrameLoops, AFailedLiveFrameWaitsAFramePeriodBeforeTheNextAttempt)
{
    struct AlwaysFailing {
        int calls = 0;
        int processFrame() { return ++calls, -2; }
    } failing;
    const auto start = std::chrono::steady_clock::now();
    runLiveLoop(failing, 4, logger);
    EXPECT_EQ(failing.calls, 4);
    // Four failed attempts have three waits between them. Only a lower bound is checked, as a busy
    // machine may take longer.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 3 * kAcquisitionRetryDelay);
}

TEST_F(FrameLoops, SigintEndsTheRetryWait)
{
    std::thread interrupt([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        running.store(false);
    });
    // The wait runs in a thread of its own so that the test can put a time limit on it. It asks
    // for an hour, so being ready within 30 seconds means that clearing the flag ended it.
    auto wait = std::async(std::launch::async, [] { waitWhileRunning(std::chrono::hours(1)); });
    EXPECT_EQ(wait.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    interrupt.join();
}

// The first SIGINT only ends the frame loops; the handler is one-shot, so a second one ends the
// process even while it is shutting down.
[[noreturn]] void interruptTwice()
{
    installSigintHandler();
    std::raise(SIGINT);
    if (running.load()) {
        // Exit code 3 tells that the first signal did not clear the flag, and 4 below that the
        // second did not end the process. The test accepts neither, only death by SIGINT.
        std::_Exit(3);
    }
    std::raise(SIGINT);
    std::_Exit(4);
}

TEST(SigintHandlerDeathTest, FirstSigintStopsTheLoopsSecondEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(interruptTwice(), testing::KilledBySignal(SIGINT), "");
}

TEST(SigintHandler, WritesItsMessageAndClearsTheFlag)
{
    running.store(true);
    testing::internal::CaptureStdout();
    struct sigaction previous;
    // Saves the current action, because the one-shot handler leaves SIGINT at its default, which
    // would end the test program on a later signal.
    sigaction(SIGINT, nullptr, &previous);
    installSigintHandler();
    // A signal raised by the calling thread is handled before raise returns, so message and flag
    // can be checked without waiting.
    std::raise(SIGINT);
    sigaction(SIGINT, &previous, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Ctrl-C detected .. exiting\n");
    EXPECT_FALSE(running.load());
    running.store(true);
}

// The folder's own name is no pattern: "g[1]" would not match itself, and "h*x" would also match
// "hzzx" beside it. The names in the folder match as they always did: hidden ones too, and a
// directory is listed with a trailing separator, so that its replay refuses it by name.
TEST(ReplayList, TheFolderNameIsTakenLiterally)
{
    namespace fs = std::filesystem;
    ScratchDirectory scratch;
    for (const char* folder : {"g[1]/sub.raw", "h*x", "hzzx"}) {
        fs::create_directories(folder);
    }
    // Only a.raw and .x.raw are to be listed from g[1]: the extension is case-sensitive and must
    // come last. hzzx/z.raw would turn up if h*x were taken as a pattern.
    for (const char* file : {"g[1]/a.raw", "g[1]/.x.raw", "g[1]/b.RAW", "g[1]/c.raw.bak", "h*x/a.raw", "hzzx/z.raw"}) {
        std::ofstream(file) << "x";
    }
    const std::string here = fs::current_path().string();
    EXPECT_EQ(rawFilesOfFolder("g[1]"),
              (ReplayList{here + "/g[1]/.x.raw", here + "/g[1]/a.raw", here + "/g[1]/sub.raw/"}));
    // A trailing slash on the folder must not be doubled in the listed paths.
    EXPECT_EQ(rawFilesOfFolder("h*x/"), ReplayList{here + "/h*x/a.raw"});
}

TEST(ReplayList, CompanionTimestampsPath)
{
    EXPECT_EQ(timestampsPathFor("/data/run1.raw"), "/data/run1.timestamps");
    // A name without an extension gets one appended instead of replaced.
    EXPECT_EQ(timestampsPathFor("/data/run1"), "/data/run1.timestamps");
}

}  // namespace
