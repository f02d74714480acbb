// Sends arbitrary datagrams to a running rangeswitch service on loopback, with stand-in supervisor
// commands. Every datagram of 8 bytes or more that is a request must be answered, in order, with its
// echo value and mode and the error code its version and mode call for; nothing else is answered;
// only the fixed supervisor commands of the four groups may run.
// Input: one byte for the restart's exit status (0 or 1 in its lowest bit), then datagrams, each as
// a length byte (taken modulo 17) and its bytes.

#include "rangeswitch/range_mode_table.h"
#include "rangeswitch/range_switch_service.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

std::atomic<int> gRestartStatus{0};
std::atomic<bool> gNeverStop{false};

bool allowedCommand(const std::string& command)
{
    for (const RangeModeEntry& entry : range_mode_table) {
        if (command == supervisorStatusCommand(entry.group) || command == supervisorStopCommand(entry.group) ||
            command == supervisorRestartCommand(entry.group)) {
            return true;
        }
    }
    return false;
}

int runCommand(const std::string& command)
{
    if (!allowedCommand(command)) {
        std::fprintf(stderr, "unexpected command: %s\n", command.c_str());
        std::abort();
    }
    if (command.rfind("status", 0) == 0) {
        return 3 << 8;
    }
    return command.rfind("restart", 0) == 0 ? gRestartStatus.load() : 0;
}

// Modes 0 to 2 installed, 3 missing.
std::string configDirectory()
{
    char pattern[] = "/tmp/rangeswitch-fuzz.XXXXXX";
    const std::string dir = std::string(mkdtemp(pattern)) + "/";
    for (std::uint16_t mode = 0; mode < 3; ++mode) {
        std::ofstream(dir + range_mode_table[mode].config_file) << "# mmWave configuration\n";
    }
    return dir;
}

struct Service {
    Service() : service({configDirectory(), 0, runCommand}, gNeverStop)
    {
        // The service's line per request would bury the fuzzer's own output.
        std::cout.rdbuf(discarded.rdbuf());
        std::cerr.rdbuf(discarded.rdbuf());
        if (service.setUp() != 0) {
            std::abort();
        }
        service.detectCurrentMode();
        std::thread([this] { service.serve(); }).detach();

        client = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(service.localPort());
    }

    void send(const Bytes& datagram) const
    {
        sendto(client, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&address),
               sizeof address);
    }

    Bytes receive() const
    {
        // libFuzzer's time-out alarm interrupts the wait now and then.
        pollfd ready{client, POLLIN, 0};
        int result = 0;
        do {
            result = poll(&ready, 1, 5000);
        } while (result < 0 && errno == EINTR);
        if (result != 1) {
            std::fprintf(stderr, "no acknowledgement within 5 s\n");
            std::abort();
        }
        Bytes answer(64);
        const ssize_t length = recv(client, answer.data(), answer.size(), 0);
        answer.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
        return answer;
    }

    std::ofstream discarded{"/dev/null"};
    RangeSwitchService service;
    int client = -1;
    sockaddr_in address{};
};

std::uint16_t field(const Bytes& bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

// The acknowledgement a datagram calls for; empty when it calls for none.
Bytes expectedAnswer(const Bytes& datagram)
{
    if (datagram.size() < 8 || field(datagram, 0) != 2) {
        return {};
    }
    const std::uint16_t mode = field(datagram, 6);
    std::uint8_t error = mode < 3 ? 0 : 1;
    if (field(datagram, 2) != 1) {
        error = 71;
    }
    return {0x00, 0x03, 0x00, 0x01, datagram[4], datagram[5], datagram[6], datagram[7], 0x00, 0x00, 0x00, error};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Service service;
    if (size == 0) {
        return 0;
    }
    gRestartStatus = (data[0] & 1) != 0 ? 1 << 8 : 0;
    // Each datagram is followed by a request that is always answered and never switches: when its
    // answer arrives, the datagram's has, and the socket's buffer never holds more than two.
    const Bytes sentinel{0x00, 0x02, 0x00, 0x02, 0xF0, 0x0D, 0x00, 0x00};
    for (std::size_t at = 1; at < size;) {
        const std::size_t length = data[at++] % 17;
        const Bytes datagram(data + at, data + std::min(size, at + length));
        at += length;
        service.send(datagram);
        service.send(sentinel);
        for (const Bytes& answer : {expectedAnswer(datagram), expectedAnswer(sentinel)}) {
            if (!answer.empty() && service.receive() != answer) {
                std::fprintf(stderr, "unexpected acknowledgement\n");
                std::abort();
            }
        }
    }
    return 0;
}
