// kelvaro_listen: receives the point clouds broadcast on UDP port 7769, reassembles their frames
// and prints each one.

#include <arpa/inet.h>
#include <getopt.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <kelvaro_radar_api_core/kelvaro_radar_api_core.h>

#include "point_cloud_printer.h"

namespace {

// One context per radar position id; frames of more radars than this are refused by the library.
constexpr std::size_t kContexts = 8;

struct Options {
    unsigned long frames = 0;  // 0: no limit
    double seconds = 0;        // 0: no limit
};

// Reached from the callback through the user_data pointer of the context.
struct Listener {
    unsigned long frames_printed = 0;
};

void printUsage(std::FILE* out)
{
    std::fputs(
        "usage: kelvaro_listen [options]\n"
        "  -n, --frames N    stop after N frames (default: no limit)\n"
        "  -t, --seconds T   stop after T seconds (default: no limit)\n"
        "  -h, --help        this text\n"
        "Prints every frame received on UDP port 7769: a line with frame index, timestamp,\n"
        "position id, mode and points expected/received, then x y z velocity snr ground_velocity\n"
        "for each point.\n",
        out);
}

// The library calls this with a point cloud. The cast relies on main having registered a Listener
// as user data, and the count raised here is what ends the loop in main.
void onPointCloud(const kelvaro_radar_point_cloud* cloud, kelvaro_radar_point_cloud_api_context* context)
{
    kelvaro::listener::printPointCloud(stdout, *cloud);
    ++static_cast<Listener*>(context->user_data)->frames_printed;
}

// Returns false on a usage error. Help ends the parsing at once, so arguments after it are not
// checked.
bool parseOptions(int argc, char** argv, Options& o, bool& help)
{
    static const option kLong[] = {{"frames", required_argument, nullptr, 'n'},
                                   {"seconds", required_argument, nullptr, 't'},
                                   {"help", no_argument, nullptr, 'h'},
                                   {nullptr, 0, nullptr, 0}};
    // Silences getopt's own messages, since main prints the usage text instead.
    opterr = 0;
    for (int c; (c = getopt_long(argc, argv, "n:t:h", kLong, nullptr)) != -1;) {
        char* end = nullptr;
        switch (c) {
        case 'n':
            o.frames = std::strtoul(optarg, &end, 10);
            // strtoul accepts a minus sign and wraps, so -1 would become a huge limit without this
            // check.
            if (*optarg == '\0' || *optarg == '-' || *end != '\0')
                return false;
            break;
        case 't':
            o.seconds = std::strtod(optarg, &end);
            // Written as a negated comparison so that NaN is refused as well.
            if (*optarg == '\0' || *end != '\0' || !(o.seconds >= 0))
                return false;
            break;
        case 'h':
            help = true;
            return true;
        default:
            return false;
        }
    }
    return optind == argc;
}

// Returns a bound socket that the caller has to close, or -1 after printing the reason.
int openSocket()
{
    const int fd = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (fd < 0) {
        std::perror("kelvaro_listen: socket");
        return -1;
    }
    const int on = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(KELVARO__RADAR_POINT_CLOUD_UDP_PORT);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    // SO_REUSEADDR only helps if set before bind. On Linux it lets other UDP sockets that set it
    // too share the port.
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0 ||
        bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // Printed before close, which could overwrite errno.
        std::perror("kelvaro_listen: socket set-up");
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    bool help = false;
    if (!parseOptions(argc, argv, options, help)) {
        printUsage(stderr);
        return 64;
    }
    if (help) {
        printUsage(stdout);
        return 0;
    }

    const int fd = openSocket();
    if (fd < 0)
        return 1;
    // Status goes to stderr, so stdout carries only the point clouds.
    std::fprintf(stderr, "kelvaro_listen: listening on UDP port %d\n", KELVARO__RADAR_POINT_CLOUD_UDP_PORT);

    Listener listener;
    std::unique_ptr<kelvaro_radar_point_cloud_api_context[]> contexts(
        new kelvaro_radar_point_cloud_api_context[kContexts]);
    kelvaro_init_radar_point_cloud_api_contexts(onPointCloud, &listener, contexts.get(), kContexts);

    using Clock = std::chrono::steady_clock;
    // A steady clock keeps the time limit unaffected by changes to the system time. Without a
    // limit this value is not used.
    const Clock::time_point deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.seconds));
    // Larger than the biggest UDP payload over IPv4, 65507 bytes, so recv can't cut a datagram
    // short.
    static unsigned char datagram[65536];
    while (options.frames == 0 || listener.frames_printed < options.frames) {
        // -1 makes poll wait without a time limit.
        int timeout_ms = -1;
        if (options.seconds > 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                break;
            // The cap keeps the value within an int. With a limit of 3000 s, poll returns after
            // 1000 s at the latest and the loop waits again for the rest.
            timeout_ms = int(std::min<long long>(left, 1000 * 1000));
        }
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, timeout_ms);
        // A signal only interrupts the wait. The timeout is computed anew from the deadline, so
        // signals don't prolong the run.
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0) {
            std::perror("kelvaro_listen: poll");
            close(fd);
            return 1;
        }
        // Nothing arrived in time, and the check at the top of the loop decides whether the
        // deadline has passed.
        if (ready == 0)
            continue;
        const ssize_t size = recv(fd, datagram, sizeof datagram, 0);
        if (size < 0) {
            if (errno == EINTR)
                continue;
            std::perror("kelvaro_listen: recv");
            close(fd);
            return 1;
        }
        // Every datagram is passed on unchecked by this loop, and telling point cloud packets from
        // others is left to the library.
        kelvaro_handle_possible_radar_point_cloud_packet_multi(contexts.get(), kContexts, datagram, std::size_t(size));
    }
    close(fd);
    return 0;
}
