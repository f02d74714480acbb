// The whole run sequence on the simulated cascade, with the LED controller on
// a pseudo-terminal: the order of the chips, the maps, the wait and its stop
// request, and the failures the simulated chips can be told to show.

#include "cascade/cascade_control.h"
#include "cascade/run_radar_streaming.h"
#include "frontend/pty_peer.h"
#include "frontend/sim_cascade_fixture.h"
#include "port/port_board.h"
#include "support/case_name.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

const char* const kSuccess = "=========== Radar streaming execution Successful =========== \n\n";
const char* const kFailed = "=========== Radar streaming execution Failed =========== \n\n";

// What one call of runRadarStreaming gave. The elapsed time leaves out writing the configuration
// and reading back the captured output, so the tests can set bounds on the sequence itself.
struct SequenceRun {
    int result;
    std::string out;
    Clock::duration elapsed;
};

// Runs the full sequence against simulated chips, with a peer on a pseudo-terminal that
// acknowledges whatever the LED code sends, so the LED steps succeed unless a test says otherwise.
class RunSequenceTest : public SimCascadeTest {
protected:
    // The faults go through the constructor because the base class takes them when it is built,
    // before a test body could set anything.
    explicit RunSequenceTest(const std::string& faults = "") : SimCascadeTest(faults), led(PtyPeer::Mode::AckEverything)
    {}

    // Writes a configuration from the given settings and runs the sequence to its end on the
    // calling thread. A test that has to act during the run needs a second thread.
    SequenceRun run(const Settings& settings)
    {
        const std::string config = writeConfig(settings);
        // An output directory that already exists is no error for create_directory, so one test
        // can call run twice.
        std::filesystem::create_directory(dir.file("out"));
        const FrontendPaths paths{led.device(), "true", dir.file("serialnumber"), dir.file("radar_mount")};
        testing::internal::CaptureStdout();
        const Clock::time_point start = Clock::now();
        const int result = runRadarStreaming(config, dir.file("out"), paths);
        const Clock::duration elapsed = Clock::now() - start;
        return {result, testing::internal::GetCapturedStdout(), elapsed};
    }

    // The positions of the lines in the output, which must come in this order.
    static void expectInOrder(const std::string& out, const std::vector<std::string>& lines)
    {
        std::size_t previous = 0;
        for (const std::string& line : lines) {
            // The search starts at the line found last, not behind it, so the same text twice in a
            // row would match one place. A repeat is demanded only when another line stands
            // between, as with the LED messages of the four-chip run. A missing line leaves the
            // position alone, and the lines after it are still checked.
            const std::size_t at = out.find(line, previous);
            EXPECT_NE(at, std::string::npos) << "'" << line << "' missing or out of order";
            if (at != std::string::npos) {
                previous = at;
            }
        }
    }

    // Gives the contents of the first entry in the output directory, or an empty string if there
    // is none. Directory order is unspecified, so this relies on a single report being there; run
    // must have created the directory, or the iterator throws.
    std::string reportFile() const
    {
        for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "out")) {
            return readWholeFile(entry.path().string());
        }
        return "";
    }

    // Lives as long as the test, so a second run in the same test talks to the same peer and
    // received() spans both.
    PtyPeer led;
};

// Chip n has map 1 << n: the master is 1, the slaves are 2 + 4 + 8 = 14 and all chips 15. Power-on
// and frame configuration begin with the master, while frame start and power-off go 8, 4, 2 and
// then 1.
TEST_F(RunSequenceTest, FourChipsStartSlavesFirstStreamForTheirFramesAndPowerDownSlavesFirst)
{
    const SequenceRun r = run({{"frameCount", "5"}});
    EXPECT_EQ(r.result, 0);
    const std::string& out = r.out;
    expectInOrder(out, {"================= Radar streaming ====================\n\n",
                        "***OpenGPIO***\n",
                        "LED controller: sent message successfully\n",
                        "***OpenControlDevices***\n",
                        "Devices reset\nRestarting devices\n",
                        "Device map 1 : mmWave Device Power on success",
                        "Device map 8 : mmWave Device Power on success",
                        "Device map 14 : Firmware update successful",
                        "Device map 15 : Basic/Static configuration success\n\n",
                        "Device map 15 : RF Initialization/Calibration successful\n\n",
                        "Device map 1 : Frame Configuration success",
                        "Device map 14 : Frame Configuration success",
                        "LED controller: sent message successfully\n",
                        "\nStarting streaming\n",
                        "Device map 8 : Frame Start Async event",
                        "Device map 4 : Frame Start Async event",
                        "Device map 2 : Frame Start Async event",
                        "Device map 1 : Frame Start Async event",
                        "\nStarting streaming - DONE\n",
                        "Saving JSON report file to " + dir.file("out") + "\n",
                        "LED controller: sent message successfully\n",
                        "\nStopping streaming\n",
                        "Device map 8 : Power Off API success",
                        "Device map 4 : Power Off API success",
                        "Device map 2 : Power Off API success",
                        "Device map 1 : Power Off API success",
                        "=========== Radar streaming execution Successful =========== \n\n",
                        "=========== Radar streaming: Exit =========== \n\n"});
    EXPECT_FALSE(contains(out, "ERROR")) << out;
    // The ctrl+c hint belongs to the endless wait; a run with a frame count ends by itself and
    // must not print it.
    EXPECT_FALSE(contains(out, "ctrl+c"));
    // Five frames of 100 ms.
    EXPECT_GE(r.elapsed, std::chrono::milliseconds(500));
    // The run must close its configuration file and leave streaming marked as ended, while the
    // device maps stay readable afterwards.
    EXPECT_FALSE(isConfigFileOpen());
    EXPECT_FALSE(cascadeStreamingActive());
    EXPECT_EQ(cascadeDeviceMaps().slaves, 14);

    const std::string report = reportFile();
    // The closing comma is part of the match, so a frame rate of 100 could not pass for 10. The
    // rate itself follows from the 100 ms frame: 1000 / 100 = 10.
    for (const char* value : {"\"num_samples\": 256,", "\"num_chirps\": 128,", "\"frame_rate_hz\": 10,",
                              "\"adc_sample_rate_sps\": 8000000,", "\"chrony_pps_sync\": \"false\","}) {
        EXPECT_TRUE(contains(report, value)) << value << "\n" << report;
    }
    // Three LED messages went out, each byte acknowledged.
    EXPECT_FALSE(led.received().empty());
}

TEST_F(RunSequenceTest, TheMasterAloneRunsWithoutASlaveMap)
{
    const SequenceRun r = run({{"frameCount", "2"}, {"CascadeDeviceMap", "1"}});
    EXPECT_EQ(r.result, 0) << r.out;
    // With map 1 the slave map is 0. "Device map 0 " would show a step sent to that empty map
    // instead of being skipped.
    for (const char* slave : {"Device map 2 ", "Device map 4 ", "Device map 8 ", "Device map 14 ", "Device map 0 "}) {
        EXPECT_FALSE(contains(r.out, slave)) << slave;
    }
    // On four chips the frame is configured once for map 1 and once for map 14; here the second of
    // these must not happen.
    EXPECT_EQ(occurrences(r.out, "Device map 1 : Frame Configuration success"), 1);
    EXPECT_TRUE(contains(r.out, "Radar streaming execution Successful"));
    EXPECT_EQ(cascadeDeviceMaps().slaves, 0);
    EXPECT_EQ(cascadeDeviceMaps().all, 1);
}

// Map 14 holds the three slaves without bit 1 of the master. The configuration is refused after
// the first LED message has gone out.
TEST_F(RunSequenceTest, WithoutTheMasterNothingRunsAfterTheFirstLedMessage)
{
    const SequenceRun r = run({{"CascadeDeviceMap", "14"}});
    EXPECT_EQ(r.result, -1);
    const std::string tail =
        "LED controller: sent message successfully\nERROR: Master should be enabled! \n"
        "ERROR: Configuration failed.\n"
        "=========== Radar streaming execution Failed =========== \n\n"
        "=========== Radar streaming: Exit =========== \n\n";
    // Without this check a short output would make the subtraction wrap round, and substr would
    // throw instead of showing what was printed.
    ASSERT_GE(r.out.size(), tail.size());
    // Comparing the exact end of the output proves that nothing, such as a chip's power-on line,
    // came between the refusal and the exit.
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << r.out;
    EXPECT_EQ(occurrences(r.out, "LED controller"), 1);
}

TEST_F(RunSequenceTest, EndlessFramesRunUntilTheStopRequestAndAreThenStopped)
{
    // Tells the requester that run has returned, so a run that fails early neither keeps it
    // polling for the full 60 s nor gets a stop request after its end.
    std::atomic<bool> ended{false};
    std::thread requester([&ended] {
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
        while (!cascadeStreamingActive() && !ended && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (cascadeStreamingActive()) {
            // Lets the chips stream for a while, so the request arrives in the middle of the wait
            // and not at its very start.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        } else {
            ADD_FAILURE() << (ended ? "the run ended without streaming" : "the chips did not stream within 60 s");
        }
        // The request is made even after the deadline has passed, as long as the run goes on.
        // Otherwise a run that reached its wait late would never return, and the join below would
        // not be reached.
        if (!ended) {
            cascadeRequestStop();
        }
    });
    // No frame count is given here, so the run has no end of its own and depends on the requester
    // thread.
    const SequenceRun r = run({});
    // Must be set before the join: the requester's loop ends on it when the chips never streamed.
    ended = true;
    requester.join();
    EXPECT_EQ(r.result, 0);
    // The frames are still running when the request comes, so the chips need a Sensor Stop, given
    // to the slaves before the master.
    expectInOrder(r.out, {"\nctrl+z to stop capturing\nctrl+c to shutdown\nctrl+\\ to force kill\n",
                          "\nStopping streaming\n", "Device map 8 : Sensor Stop successful\n\n",
                          "Device map 4 : Sensor Stop successful\n\n", "Device map 2 : Sensor Stop successful\n\n",
                          "Device map 1 : Sensor Stop successful\n\n", "Radar streaming execution Successful"});
    EXPECT_FALSE(contains(r.out, "ERROR")) << r.out;
}

TEST_F(RunSequenceTest, AStopRequestBeforeTheChipsStartIsKept)
{
    // Made before run is called, so the sequence must not clear a pending request when it sets
    // itself up. The chip is still started and then stopped in the normal way.
    cascadeRequestStop();
    const SequenceRun r = run({{"CascadeDeviceMap", "1"}});
    EXPECT_EQ(r.result, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "Device map 1 : Sensor Stop successful"));
    // The frames are endless here, so a lost request would show as a run that does not return.
    EXPECT_LT(r.elapsed, std::chrono::seconds(5));
}

// Runs twice in one directory: the first run writes calibration and chirp table files for the
// chips, the second reads them back in place of saving.
TEST_F(RunSequenceTest, CalibrationStoredByOneRunIsRestoredByTheNextWithAdvancedChirpAndFrame)
{
    const Settings store = {{"CalibEnable", "1"},
                            {"CalibStoreRestore", "1"},
                            {"LinkAdvChirpTest", "1"},
                            {"LinkAdvanceFrameTest", "1"},
                            {"numFrames", "2"}};
    SequenceRun r = run(store);
    EXPECT_EQ(r.result, 0) << r.out;
    // One save per chip, four in all; the same holds for the chirp tables below.
    EXPECT_EQ(occurrences(r.out, "Save Calibration Data to a file success"), 4);
    EXPECT_EQ(occurrences(r.out, "MMWL_saveAdvChirpLUTDataToFile success"), 4);
    expectInOrder(
        r.out, {"Device map 1 : Adv Frame Configuration success", "Device map 14 : Adv Frame Configuration success"});
    // File names end in the chip index, counted from 0, so 3 is the last of the four chips. Its
    // files exist only if the saving went through to the end.
    for (const char* file : {"CalibrationData_3.txt", "PhShiftCalibrationData_3.txt", "AdvChirpLUTData_3.txt"}) {
        EXPECT_TRUE(std::filesystem::exists(dir.file(file))) << file;
    }

    // The next run of frontend_server finds the port as a new process does.
    ASSERT_EQ(rlsUseBoard(cascade.board()), 0);
    Settings restore = store;
    // Settings are a list of pairs, and index 1 is CalibStoreRestore; a setting put in front of it
    // in the list above would make this change the wrong one. The value 1 stores and 0 restores.
    restore[1].second = "0";
    r = run(restore);
    EXPECT_EQ(r.result, 0) << r.out;
    // Eight restores for four chips, two per chip on average, whereas the first run printed its
    // save line four times.
    EXPECT_EQ(occurrences(r.out, "Calibration Data Restore Configuration success"), 8);
    EXPECT_FALSE(contains(r.out, "Save Calibration"));
    EXPECT_FALSE(contains(r.out, "ERROR"));
}

// One fault and the trace it leaves. The faults text is a chip index from 0 and a fault name,
// while the output speaks of maps: "2:no-boot" hits chip 2, which prints as map 4. The lines must
// appear in order, and the absent text marks a step the run must not reach or an event that must
// not come.
struct FaultCase {
    const char* what;
    const char* faults;
    int result;
    std::vector<std::string> lines;
    const char* absent;
};

// The parameter comes in through WithParamInterface because RunSequenceTest is already a test
// fixture; TestWithParam would bring in a second testing::Test base.
class RunSequenceFaultTest : public RunSequenceTest, public testing::WithParamInterface<FaultCase> {
protected:
    // GoogleTest sets the parameter before it builds the fixture, so GetParam may be used this
    // early.
    RunSequenceFaultTest() : RunSequenceTest(GetParam().faults) {}
};

// At 100 ms a frame, 30 frames last 3 s.
TEST_P(RunSequenceFaultTest, EndsWithItsMessages)
{
    const FaultCase& c = GetParam();
    // Frames that outlast the 2 s wait for a start, so the chips that started still run when stopped.
    const SequenceRun r = run({{"frameCount", "30"}});
    EXPECT_EQ(r.result, c.result);
    expectInOrder(r.out, c.lines);
    EXPECT_FALSE(contains(r.out, c.absent)) << c.absent;
}

// Faults during start-up end with -1, and the absent text shows how far the run got: when chip 2
// does not boot, map 8 is never tried. Two rows still return 0. A boot event without its payload
// sets the chip's status bit all the same, and a chip that never reports its frame end is told to
// stop and answers that it already has. When the master's frames do not start, the three slaves
// are already streaming, so all four chips are stopped, the report saved and the power turned off
// before the failure is printed.
INSTANTIATE_TEST_SUITE_P(
    SimFaults, RunSequenceFaultTest,
    testing::Values(FaultCase{"master never boots",
                              "0:no-boot",
                              -1,
                              {"Device map 1 : mmWave Device Power on failed with error -8 \n\n",
                               "ERROR: Could not power up master\n", "Device map 1 : Power Off API success",
                               "Thread Exited!", "ERROR: Starting devices failed\n"},
                              "Could not Initialize Master"},
                    FaultCase{"slave 2 never boots",
                              "2:no-boot",
                              -1,
                              {"Device map 2 : mmWave Device Power on success",
                               "TIMEOUT (count 5001) waiting for Power ON Complete\n",
                               "Device map 4 : mmWave Device Power on failed with error -8 \n\n",
                               "ERROR: Could not power up Device 1\nERROR: Starting devices failed\n"},
                              "Device map 8 : mmWave Device Power on"},
                    FaultCase{"RF initialisation never ends",
                              "3:no-rf-init",
                              -1,
                              {"Device map 15 : RF Initialization/Calibration failed with error code -8 \n\n",
                               "ERROR: DeviceInit2 Failed\n", "ERROR: Starting devices failed\n"},
                              "Data Path"},
                    FaultCase{
                        "a slave's RF never starts",
                        "1:no-rf-start",
                        -1,
                        {"Device map 14 : Radar/RF subsystem Power up failed with error -8 \n\n",
                         "ERROR: DeviceInit1 Failed for Slave devices\n", "ERROR: Starting devices failed\n", kFailed},
                        "Basic/Static configuration"},
                    FaultCase{"the master refuses its firmware",
                              "0:error-reply",
                              -1,
                              {"Device map 1 : Firmware update failed with error 30 \n\n",
                               "ERROR: Could not Initialize Master\n", "ERROR: Starting devices failed\n", kFailed},
                              "Device map 2 : mmWave Device Power on"},
                    FaultCase{"the master's RF processor faults",
                              "0:bss-fault",
                              -1,
                              {"Device map 1 : BSS CPU Fault Async event\n\n",
                               "Device map 1 : Radar/RF subsystem Power up failed with error -8 \n\n",
                               "ERROR: Could not Initialize Master\n", kFailed},
                              "Device map 2 : mmWave Device Power on"},
                    FaultCase{"a slave's boot event comes without its payload",
                              "2:short-payload",
                              0,
                              {"Device map 4 : MSS Power Up Async event\n\nNULL payload!\nDevice map",
                               "\nStarting streaming - DONE\n", kSuccess},
                              "ERROR"},
                    FaultCase{"a slave's frames end without a word",
                              "3:no-frame-end",
                              0,
                              {"Device map 4 : Frame End Async event",
                               "Device map 8 : Frame is already stopped when sensorStop CMD was issued\n\n", kSuccess},
                              "Device map 8 : Frame End Async event"},
                    FaultCase{"the master's frames never start",
                              "0:no-frame-start",
                              -1,
                              {"Device map 8 : Frame Start Async event", "Device map 2 : Frame Start Async event",
                               "Device map 1 : Sensor Start failed with error code -8 \n\n",
                               "Device map 8 : Sensor Stop successful", "Device map 4 : Sensor Stop successful",
                               "Device map 2 : Sensor Stop successful", "Device map 1 : Sensor Stop successful",
                               "Saving JSON report file", "Device map 1 : Power Off API success", kFailed},
                              "Starting streaming - DONE"}),
    caseName<FaultCase>);

}  // namespace
