/*
 * Receives mode-change requests in a single thread, acknowledges them, and has the supervisor stop
 * the groups and restart the requested one. runRangeswitch sets the order: setUp opens the socket,
 * detectCurrentMode finds the group that already runs, and serve loops until the stop flag is set.
 * current_mode_ ties detection to the requests, since a request for the mode already running is
 * acknowledged without a restart.
 */
#include "rangeswitch/range_switch_service.h"

#include "rangeswitch/range_mode_table.h"

#include "utils/regular_file.h"

#include <kelvaro_radar_api_core/point_cloud_packet.h>

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <cerrno>
#include <iostream>
#include <utility>

namespace {

constexpr const char* prefix = "rangeswitch: ";
// A tenth of a second: the longest that a quiet socket keeps serve() from testing the stop flag
// again.
constexpr suseconds_t receive_timeout_us = 100000;

}  // namespace

// Only a reference to the flag is kept, so the flag must outlive the service.
RangeSwitchService::RangeSwitchService(RangeSwitchSettings settings, const std::atomic<bool>& stop_requested)
    : settings_(std::move(settings)), stop_requested_(stop_requested), current_mode_(kelvaro_radar_mode_unknown)
{}

RangeSwitchService::~RangeSwitchService()
{
    closeSocket();
}

int RangeSwitchService::setUp()
{
    // A socket that could not be created makes the first option call fail with its message. The
    // supervisor commands must not inherit it: a child outliving the service would keep the port.
    socket_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);

    timeval timeout{};
    timeout.tv_sec = 0;
    timeout.tv_usec = receive_timeout_us;
    int result = setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (result < 0) {
        std::cerr << prefix << "Failed to set the timeout" << std::endl;
        closeSocket();
        return result;
    }

    const int broadcast = 1;
    result = setsockopt(socket_, SOL_SOCKET, SO_BROADCAST, &broadcast, sizeof broadcast);
    if (result < 0) {
        std::cerr << prefix << "Failed to enable broadcasting support" << std::endl;
        closeSocket();
        return result;
    }

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(settings_.port);
    result = bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    if (result < 0) {
        std::cerr << prefix << "Failed to bind the socket, probably the port is busy" << std::endl;
        closeSocket();
        return result;
    }
    return 0;
}

// Asks the socket, because with settings_.port at 0 only the system knows the port that bind
// chose. Returns 0 when there is no open socket.
std::uint16_t RangeSwitchService::localPort() const
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) < 0)
        return 0;
    return ntohs(address.sin_port);
}

void RangeSwitchService::detectCurrentMode()
{
    current_mode_ = kelvaro_radar_mode_unknown;
    // The lowest running mode wins: with the groups of modes 1 and 3 both running, the result is 1
    // and modes 2 and 3 are not queried.
    for (std::uint16_t mode = 0; mode < range_mode_table.size(); ++mode) {
        if (settings_.run_command(supervisorStatusCommand(range_mode_table[mode].group)) == 0) {
            current_mode_ = mode;
            return;
        }
    }
}

void RangeSwitchService::serve()
{
    while (!stop_requested_.load(std::memory_order_acquire)) {
        kelvaro_set_radar_mode_packet packet;
        sockaddr_in sender{};
        // Set again on every pass, because recvfrom overwrites it with the length of the sender's
        // address.
        socklen_t sender_length = sizeof sender;
        // Longer datagrams arrive cut to the request's size; shorter ones, time-outs and errors are skipped.
        const ssize_t received =
            recvfrom(socket_, &packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&sender), &sender_length);
        // The size test must come first: after a time-out (-1) or a short datagram the packet is
        // not completely filled, and its type must not be read.
        if (received != static_cast<ssize_t>(sizeof packet) || !isModeChangeRequest(packet))
            continue;
        handleRequest(readModeChangeRequest(packet), sender, sender_length);
    }
}

bool RangeSwitchService::modeSupported(std::uint16_t mode) const
{
    // Guards the table index below: modes 0 to 3 pass, 4 and above stop here.
    if (!isKnownRangeMode(mode)) {
        std::cerr << "Unkown radar mode: " << static_cast<int>(mode) << std::endl;
        return false;
    }
    // Only a regular file counts, and the test cannot wait: a request that hung on a FIFO would leave
    // every later request unanswered.
    const std::string path = settings_.config_dir + range_mode_table[mode].config_file;
    // The descriptor only shows that the file can be opened. Nothing is read from it, and it is
    // closed at once.
    const int fd = openRegularFile(path);
    if (fd == kNotARegularFile)
        std::cerr << prefix << notARegularFileMessage(path) << std::endl;
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

// Acknowledges before switching, so the sender does not wait for the supervisor commands.
// Acceptance therefore means that the mode is known and its file opens, not that the restart
// worked.
void RangeSwitchService::handleRequest(const ModeChangeRequest& request, const sockaddr_in& sender,
                                       socklen_t sender_length)
{
    const std::uint16_t mode = request.radar_mode;
    const bool supported = modeSupported(mode);
    if (!supported)
        std::cerr << prefix << "Unsupported mode change requested: " << static_cast<int>(mode) << std::endl;

    // A wrong version outranks an unsupported mode: version 2 with mode 9 is answered with 71,
    // version 1 with mode 9 with 1, and version 1 with mode 0 and its file present with 0.
    std::uint32_t error_code = set_radar_mode_bad_version;
    if (request.protocol_version == set_radar_mode_protocol_version)
        error_code = supported ? set_radar_mode_accepted : set_radar_mode_unsupported;

    const kelvaro_set_radar_mode_acknowledgement_packet ack = makeModeChangeAcknowledgement(request, error_code);
    if (sendto(socket_, &ack, sizeof ack, 0, reinterpret_cast<const sockaddr*>(&sender), sender_length) == -1) {
        // Saved before the stream output, which may itself change errno.
        const int error_number = errno;
        std::cerr << prefix << "Failed to send an acknowledgement packet: " << error_number << std::endl;
    }

    // A failed send does not end the request: an accepted mode is still switched to.
    if (error_code != set_radar_mode_accepted || mode == current_mode_)
        return;
    switchMode(mode);
}

void RangeSwitchService::switchMode(std::uint16_t mode)
{
    const char* group = range_mode_table[mode].group;
    std::cout << prefix << "Updating the radar mode to " << static_cast<int>(mode) << " (" << group << ")..."
              << std::endl;

    // Stops every group, not just that of current_mode_, because detection ends at the first
    // running group and others may run beside it. The stop results are ignored; the restart alone
    // decides success.
    for (const RangeModeEntry& entry : range_mode_table)
        settings_.run_command(supervisorStopCommand(entry.group));

    const int status = settings_.run_command(supervisorRestartCommand(group));
    if (status != 0) {
        std::cerr << prefix << "Failed to update the mode: " << status << std::endl;
        // Every group is stopped now, so no mode runs: the next request, for any mode, switches again.
        current_mode_ = kelvaro_radar_mode_unknown;
        return;
    }
    std::cout << prefix << "Mode updated!" << std::endl;
    current_mode_ = mode;
}

// Resetting to -1 makes a repeated call harmless. After a failed setUp the destructor closes
// again, and the old number could by then belong to another descriptor.
void RangeSwitchService::closeSocket()
{
    if (socket_ >= 0)
        close(socket_);
    socket_ = -1;
}

int runRangeswitch(RangeSwitchSettings settings, const std::atomic<bool>& stop_requested)
{
    {
        // The inner scope destroys the service, and so closes the socket, before "Finished" is
        // printed.
        RangeSwitchService service(std::move(settings), stop_requested);
        const int result = service.setUp();
        if (result != 0)
            return result;
        std::cout << prefix << "Listening to change radar modes requests on port " << service.localPort() << "..."
                  << std::endl;

        // The socket is already bound, so requests that arrive during detection queue there until
        // serve() reads them.
        service.detectCurrentMode();
        service.serve();
    }
    std::cout << prefix << "Finished" << std::endl;
    return 0;
}
