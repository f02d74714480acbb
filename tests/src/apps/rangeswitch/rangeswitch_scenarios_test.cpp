// Runs of the real program through start-up detection, switches and its ways of ending.

#include "rangeswitch_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Lines = std::vector<std::string>;

// The service's own lines; the supervisor commands write theirs to the same output.
Lines serviceLines(const Lines& lines)
{
    Lines own;
    // rfind with position 0 matches the prefix only at the start of a line.
    for (const std::string& line : lines)
        if (line.rfind("rangeswitch: ", 0) == 0)
            own.push_back(line);
    return own;
}

// The expected 12 bytes, written out independently of the service. Echo 0x0A0B lands as 0A 0B in
// bytes 4 and 5. The high mode byte is fixed at 0, so this serves modes up to 255.
Bytes acknowledgement(std::uint16_t echo, std::uint16_t mode, std::uint8_t error_code)
{
    return {0x00,
            0x03,
            0x00,
            0x01,
            static_cast<std::uint8_t>(echo >> 8),
            static_cast<std::uint8_t>(echo),
            0x00,
            static_cast<std::uint8_t>(mode),
            0x00,
            0x00,
            0x00,
            error_code};
}

// Sends a version-1 request and returns its acknowledgement.
std::optional<Bytes> requestMode(const ModeChangeClient& client, std::uint16_t echo, std::uint16_t mode)
{
    // receive returns the oldest waiting datagram, so an answer left unread from before would be
    // taken for this one.
    client.send(requestBytes(2, 1, echo, mode));
    return client.receive(answer_limit);
}

// Medium and ultra-long are both marked as running. Detection stops at medium, so mode 1 is
// current and asking for it changes nothing; mode 3 then switches, and asking for it again does
// not.
TEST_F(RangeswitchTest, LowestRunningGroupCountsAndOnlyAnotherModeSwitches)
{
    installConfigFiles({0, 1, 2, 3});
    setRunning(medium_group);
    setRunning(ultra_long_group);
    auto service = start();
    ModeChangeClient client(service_port);

    EXPECT_EQ(requestMode(client, 1, 1), acknowledgement(1, 1, 0));
    EXPECT_EQ(requestMode(client, 2, 3), acknowledgement(2, 3, 0));
    EXPECT_EQ(requestMode(client, 3, 3), acknowledgement(3, 3, 0));

    service->interrupt();
    EXPECT_EQ(service->waitForExit(exit_limit), 0);
    // Two status calls and a single switch, seven calls in all, although three requests were
    // acknowledged with 0.
    EXPECT_EQ(supervisorCalls(), joined(statusCallsUntil(medium_group), switchCalls(ultra_long_group)));
    EXPECT_EQ(serviceLines(service->outputLines()),
              (Lines{"rangeswitch: Listening to change radar modes requests on port 7770...",
                     "rangeswitch: Updating the radar mode to 3 (radar_streaming_processing_ultra_long)...",
                     "rangeswitch: Mode updated!", "rangeswitch: Finished"}));
    EXPECT_EQ(service->errorLines(), Lines{});
}

// With no group running there is no current mode, not even mode 0. A service that started out
// assuming 0 would acknowledge this request without starting anything.
TEST_F(RangeswitchTest, NoGroupRunningMeansEvenShortRangeSwitches)
{
    installConfigFiles({0});
    auto service = start();
    ModeChangeClient client(service_port);

    EXPECT_EQ(requestMode(client, 0x0A0B, 0), acknowledgement(0x0A0B, 0, 0));

    service->interrupt();
    EXPECT_EQ(service->waitForExit(exit_limit), 0);
    EXPECT_EQ(supervisorCalls(), joined(statusCallsUntil(nullptr), switchCalls(short_group)));
}

// After a failed restart every group is stopped: a repeated request must switch again, not report
// success and leave no radar running, and so must a request for the mode that ran before.
TEST_F(RangeswitchTest, AfterAFailedRestartTheSameModeAndThePreviousModeSwitchAgain)
{
    installConfigFiles({1, 2});
    setRunning(medium_group);
    // Every restart in this test exits with 1.
    setRestartAnswer(1, "0");
    auto service = start();
    ModeChangeClient client(service_port);

    // Error code 0 although the restart fails: the acknowledgement says that the request was
    // accepted, and the failure appears only in the error output.
    EXPECT_EQ(requestMode(client, 1, 2), acknowledgement(1, 2, 0));
    EXPECT_EQ(requestMode(client, 2, 2), acknowledgement(2, 2, 0));
    EXPECT_EQ(requestMode(client, 3, 1), acknowledgement(3, 1, 0));

    service->interrupt();
    EXPECT_EQ(service->waitForExit(exit_limit), 0);
    // Two status calls, then three full switches of five calls: 17 in all. The last one goes to
    // medium, the group found running at start, which the first switch had stopped.
    EXPECT_EQ(supervisorCalls(),
              joined(joined(joined(statusCallsUntil(medium_group), switchCalls(long_group)), switchCalls(long_group)),
                     switchCalls(medium_group)));
    // 256 is the wait status of a command that exited with 1, as the exit code sits in the second
    // byte (1 << 8).
    EXPECT_EQ(service->errorLines(),
              (Lines{"rangeswitch: Failed to update the mode: 256", "rangeswitch: Failed to update the mode: 256",
                     "rangeswitch: Failed to update the mode: 256"}));
    // No "Mode updated!" may appear, since no switch succeeded.
    EXPECT_EQ(serviceLines(service->outputLines()),
              (Lines{"rangeswitch: Listening to change radar modes requests on port 7770...",
                     "rangeswitch: Updating the radar mode to 2 (radar_streaming_processing_long)...",
                     "rangeswitch: Updating the radar mode to 2 (radar_streaming_processing_long)...",
                     "rangeswitch: Updating the radar mode to 1 (radar_streaming_processing_medium)...",
                     "rangeswitch: Finished"}));
}

// A supervisor command that outlived the service would otherwise keep port 7770 from its next start.
TEST_F(RangeswitchTest, SupervisorCommandsInheritNoSocket)
{
    installConfigFiles({1});
    // Has to be in place before start, because the first supervisor calls belong to start-up
    // detection.
    recordInheritedFds();
    auto service = start();
    ModeChangeClient client(service_port);
    // No group runs, so this request switches and adds stop and restart calls to the ones checked.
    EXPECT_EQ(requestMode(client, 1, 1), acknowledgement(1, 1, 0));
    service->interrupt();
    EXPECT_EQ(service->waitForExit(exit_limit), 0);
    const std::string fds = inheritedFds();
    // Guards the next check, which would also pass on an empty listing. ls -l prints each
    // descriptor as a link with an arrow, and a socket's target begins with "socket:".
    ASSERT_NE(fds.find(" -> "), std::string::npos) << "no supervisor call listed its descriptors";
    EXPECT_EQ(fds.find("socket:"), std::string::npos) << fds;
}

// Opening a FIFO would wait for a writer for ever; only a regular file makes a mode supported, and a file
// refused for what it is is named.
TEST_F(RangeswitchTest, AFifoInPlaceOfTheModeFileIsNoModeFile)
{
    installConfigFiles({0});
    installFifoAsConfigFile(1);
    auto service = start();
    ModeChangeClient client(service_port);
    // The answer arriving within the limit also shows that the service did not block on the FIFO.
    // Error code 1 is the same as for a missing file.
    EXPECT_EQ(requestMode(client, 1, 1), acknowledgement(1, 1, 1));
    service->interrupt();
    EXPECT_EQ(service->waitForExit(exit_limit), 0);
    EXPECT_EQ(service->errorLines(),
              (Lines{"rangeswitch: /etc/kelvaro/radar_medium_range_mmwconfig.txt is not a regular file",
                     "rangeswitch: Unsupported mode change requested: 1"}));
    // Only the four detection calls: the refused request stopped nothing.
    EXPECT_EQ(supervisorCalls(), statusCallsUntil(nullptr));
}

// Covers the signal arriving while the service waits for a request. The version 2 request is
// refused, so no switch is under way when the signal comes.
TEST_F(RangeswitchTest, SigintWhileIdleFinishes)
{
    installConfigFiles({0});
    auto service = start();
    ModeChangeClient client(service_port);
    // Answered only once start-up detection is over: the service then waits for the next request.
    client.send(requestBytes(2, 2, 1, 0));
    ASSERT_TRUE(client.receive(answer_limit).has_value());

    service->interrupt();
    EXPECT_EQ(service->waitForExit(exit_limit), 0);
    // back() below needs at least one line.
    ASSERT_FALSE(service->outputLines().empty());
    EXPECT_EQ(service->outputLines().back(), "rangeswitch: Finished");
    EXPECT_EQ(service->errorLines(), Lines{});
}

// A signal that arrives during a restart must not cut it short: the service waits for the command,
// reports the result and only then ends.
TEST_F(RangeswitchTest, SigintDuringSlowRestartFinishesAfterIt)
{
    installConfigFiles({1});
    // Half a second leaves time to send the signal while the restart is still running.
    setRestartAnswer(0, "0.5");
    auto service = start();
    ModeChangeClient client(service_port);

    // The acknowledgement does not show that the restart has begun, hence the wait on the call log
    // below.
    EXPECT_EQ(requestMode(client, 1, 1), acknowledgement(1, 1, 0));
    // The fake records the restart before it sleeps.
    const std::string restart = "restart " + std::string(medium_group) + ":*";
    const auto deadline = std::chrono::steady_clock::now() + answer_limit;
    // The restart is the last call of a switch, so once it is the newest entry the stops are over.
    // The emptiness check protects back().
    while (supervisorCalls().empty() || supervisorCalls().back() != restart) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the restart never started";
        usleep(1000);
    }
    service->interrupt();

    EXPECT_EQ(service->waitForExit(exit_limit), 0);
    const Lines output = service->outputLines();
    // Keeps the unsigned size() - 2 below from wrapping round.
    ASSERT_GE(output.size(), 2u);
    // This order shows that the restart completed before the service finished.
    EXPECT_EQ(output[output.size() - 2], "rangeswitch: Mode updated!");
    EXPECT_EQ(output.back(), "rangeswitch: Finished");
}

// The port is taken before the program starts, so its own bind must fail.
TEST_F(RangeswitchTest, BusyPortEndsWith255)
{
    const int holder = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Bound to all addresses, so the port is busy whichever local address the service asks for.
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(service_port);
    ASSERT_EQ(bind(holder, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    // launch rather than start, which would wait for a "Listening" line that must not come here.
    auto service = launch();
    EXPECT_EQ(service->waitForExit(exit_limit), 255);
    // Held until the program has ended, so the port cannot become free during its attempt.
    close(holder);
    EXPECT_EQ(service->errorLines(), Lines{"rangeswitch: Failed to bind the socket, probably the port is busy"});
    EXPECT_EQ(service->outputLines(), Lines{});
    // No calls at all: the service must own its port before it asks the supervisor anything.
    EXPECT_EQ(supervisorCalls(), Lines{});
}

}  // namespace
