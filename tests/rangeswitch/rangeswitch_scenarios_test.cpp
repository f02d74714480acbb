// Runs of the real program through start-up detection, switches and its ways of ending.

#include "rangeswitch_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Lines = std::vector<std::string>;

// The service's own lines; the supervisor commands write theirs to the same output.
Lines service_lines(const Lines& lines)
{
    // rfind with start position 0 can match only at the very beginning, so a line that merely
    // contains the prefix further in is dropped.
    Lines own;
    for (const std::string& line : lines)
        if (line.rfind("rangeswitch: ", 0) == 0)
            own.push_back(line);
    return own;
}

// Builds the 12 bytes expected as an answer. The echo goes high byte first, so 0x0A0B becomes 0A
// 0B in bytes 4 and 5. The mode's high byte is fixed at 0, so this holds only for modes below 256;
// the error code is the last byte.
Bytes acknowledgement(std::uint16_t echo, std::uint16_t mode, std::uint8_t error_code)
{
    return {0x00, 0x03, 0x00, 0x01, static_cast<std::uint8_t>(echo >> 8), static_cast<std::uint8_t>(echo), 0x00,
            static_cast<std::uint8_t>(mode), 0x00, 0x00, 0x00, error_code};
}

// Sends a version-1 request and returns its acknowledgement.
std::optional<Bytes> request_mode(const ModeChangeClient& client, std::uint16_t echo, std::uint16_t mode)
{
    client.send(request_bytes(2, 1, echo, mode));
    // An empty optional never equals a Bytes value, so a missing answer fails the comparison in
    // the calling test.
    return client.receive(answer_limit);
}

// Groups for modes 1 and 3 both run, and detection has to settle on mode 1. Request 1 therefore
// changes nothing, request 3 switches, and the second request 3 is answered but causes no further
// switch.
TEST_F(RangeswitchTest, LowestRunningGroupCountsAndOnlyAnotherModeSwitches)
{
    install_config_files({0, 1, 2, 3});
    set_running(medium_group);
    set_running(ultra_long_group);
    auto service = start();
    ModeChangeClient client(service_port);

    EXPECT_EQ(request_mode(client, 1, 1), acknowledgement(1, 1, 0));
    EXPECT_EQ(request_mode(client, 2, 3), acknowledgement(2, 3, 0));
    EXPECT_EQ(request_mode(client, 3, 3), acknowledgement(3, 3, 0));

    service->interrupt();
    EXPECT_EQ(service->wait_for_exit(exit_limit), 0);
    // The status calls stop at the medium group, and a single set of switch calls follows although
    // three requests were answered.
    EXPECT_EQ(supervisor_calls(), joined(status_calls_until(medium_group), switch_calls(ultra_long_group)));
    EXPECT_EQ(service_lines(service->output_lines()),
              (Lines{"rangeswitch: Listening to change radar modes requests on port 7770...",
                     "rangeswitch: Updating the radar mode to 3 (radar_streaming_processing_ultra_long)...",
                     "rangeswitch: Mode updated!", "rangeswitch: Finished"}));
    EXPECT_EQ(service->error_lines(), Lines{});
}

// With no group running, mode 0 must not be taken as the current mode by default, or this request
// would be answered without starting anything. The echo 0x0A0B has two different bytes, so a
// swapped byte order would show.
TEST_F(RangeswitchTest, NoGroupRunningMeansEvenShortRangeSwitches)
{
    install_config_files({0});
    auto service = start();
    ModeChangeClient client(service_port);

    EXPECT_EQ(request_mode(client, 0x0A0B, 0), acknowledgement(0x0A0B, 0, 0));

    service->interrupt();
    EXPECT_EQ(service->wait_for_exit(exit_limit), 0);
    EXPECT_EQ(supervisor_calls(), joined(status_calls_until(nullptr), switch_calls(short_group)));
}

// After a failed restart every group is stopped: a repeated request must switch again, not report
// success and leave no radar running.
TEST_F(RangeswitchTest, AfterAFailedRestartTheSameModeSwitchesAgain)
{
    install_config_files({2});
    set_running(short_group);
    set_restart_answer(1, "0");
    auto service = start();
    ModeChangeClient client(service_port);

    // Both answers carry error code 0 although both restarts fail: the acknowledgement does not
    // report how the switch ended.
    EXPECT_EQ(request_mode(client, 1, 2), acknowledgement(1, 2, 0));
    EXPECT_EQ(request_mode(client, 2, 2), acknowledgement(2, 2, 0));

    service->interrupt();
    EXPECT_EQ(service->wait_for_exit(exit_limit), 0);
    EXPECT_EQ(supervisor_calls(),
              joined(joined(status_calls_until(short_group), switch_calls(long_group)), switch_calls(long_group)));
    // 256 is the wait status of a command that exited with 1, as the exit code sits in the second
    // byte: 1 << 8.
    EXPECT_EQ(service->error_lines(),
              (Lines{"rangeswitch: Failed to update the mode: 256", "rangeswitch: Failed to update the mode: 256"}));
    EXPECT_EQ(service_lines(service->output_lines()),
              (Lines{"rangeswitch: Listening to change radar modes requests on port 7770...",
                     "rangeswitch: Updating the radar mode to 2 (radar_streaming_processing_long)...",
                     "rangeswitch: Updating the radar mode to 2 (radar_streaming_processing_long)...",
                     "rangeswitch: Finished"}));
}

// A supervisor command that outlived the service would otherwise keep port 7770 from its next start.
TEST_F(RangeswitchTest, SupervisorCommandsInheritNoSocket)
{
    install_config_files({1});
    record_inherited_fds();
    auto service = start();
    ModeChangeClient client(service_port);
    EXPECT_EQ(request_mode(client, 1, 1), acknowledgement(1, 1, 0));
    service->interrupt();
    EXPECT_EQ(service->wait_for_exit(exit_limit), 0);
    const std::string fds = inherited_fds();
    // Without this check the next one would pass on an empty listing, when no supervisor call had
    // recorded anything.
    ASSERT_NE(fds.find(" -> "), std::string::npos) << "no supervisor call listed its descriptors";
    EXPECT_EQ(fds.find("socket:"), std::string::npos) << fds;
}

// Opening a FIFO would wait for a writer for ever; only a regular file makes a mode supported.
TEST_F(RangeswitchTest, AFifoInPlaceOfTheModeFileIsNoModeFile)
{
    install_config_files({0});
    install_fifo_as_config_file(1);
    auto service = start();
    ModeChangeClient client(service_port);
    // The final 1 is the error code for an unsupported mode; the calls checked below show that no
    // switch was tried.
    EXPECT_EQ(request_mode(client, 1, 1), acknowledgement(1, 1, 1));
    service->interrupt();
    EXPECT_EQ(service->wait_for_exit(exit_limit), 0);
    EXPECT_EQ(service->error_lines(), Lines{"rangeswitch: Unsupported mode change requested: 1"});
    EXPECT_EQ(supervisor_calls(), status_calls_until(nullptr));
}

TEST_F(RangeswitchTest, SigintWhileIdleFinishes)
{
    install_config_files({0});
    auto service = start();
    ModeChangeClient client(service_port);
    // Answered only once start-up detection is over: the service then waits for the next request.
    client.send(request_bytes(2, 2, 1, 0));
    // The request has version 2 where request_mode sends 1. Its content does not matter here, only
    // that an answer arrives.
    ASSERT_TRUE(client.receive(answer_limit).has_value());

    service->interrupt();
    EXPECT_EQ(service->wait_for_exit(exit_limit), 0);
    ASSERT_FALSE(service->output_lines().empty());
    EXPECT_EQ(service->output_lines().back(), "rangeswitch: Finished");
    EXPECT_EQ(service->error_lines(), Lines{});
}

// Interrupts the service in the middle of a restart that takes half a second. The switch must
// still complete and be reported before the service ends.
TEST_F(RangeswitchTest, SigintDuringSlowRestartFinishesAfterIt)
{
    install_config_files({1});
    set_restart_answer(0, "0.5");
    auto service = start();
    ModeChangeClient client(service_port);

    EXPECT_EQ(request_mode(client, 1, 1), acknowledgement(1, 1, 0));
    // The fake records the restart before it sleeps.
    const std::string restart = "restart " + std::string(medium_group) + ":*";
    const auto deadline = std::chrono::steady_clock::now() + answer_limit;
    // The acknowledgement does not show that the restart has begun, so the recorded calls are
    // polled until it appears. The empty() test comes first because back() on an empty vector is
    // undefined.
    while (supervisor_calls().empty() || supervisor_calls().back() != restart) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the restart never started";
        usleep(1000);
    }
    service->interrupt();

    EXPECT_EQ(service->wait_for_exit(exit_limit), 0);
    const Lines output = service->output_lines();
    // The size is unsigned, so size() - 2 would wrap to a huge index with fewer than two lines.
    ASSERT_GE(output.size(), 2u);
    EXPECT_EQ(output[output.size() - 2], "rangeswitch: Mode updated!");
    EXPECT_EQ(output.back(), "rangeswitch: Finished");
}

TEST_F(RangeswitchTest, BusyPortEndsWith255)
{
    const int holder = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Holding the port on all local addresses makes the service's bind collide whichever address
    // it asks for.
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(service_port);
    ASSERT_EQ(bind(holder, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    auto service = launch();
    EXPECT_EQ(service->wait_for_exit(exit_limit), 255);
    // The holder is closed only after the service has exited, so the port stays busy for the whole
    // run.
    close(holder);
    EXPECT_EQ(service->error_lines(), Lines{"rangeswitch: Failed to bind the socket, probably the port is busy"});
    EXPECT_EQ(service->output_lines(), Lines{});
    // No status call was made, so a busy port ends the service before start-up detection touches
    // the supervisor.
    EXPECT_EQ(supervisor_calls(), Lines{});
}

} // namespace
