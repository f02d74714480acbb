/*
 * Opens a UDP socket on the point-cloud port of all local addresses and hands out one datagram per
 * call. A failed open or bind leaves the descriptor at -1, which also keeps the destructor from
 * closing it again.
 */
#include "datagram_socket.h"

#include <kelvaro_radar_api_core/point_cloud_packet.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

DatagramSocket::DatagramSocket()
{
    fd_ = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (fd_ < 0) {
        return;
    }
    const int enable = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &enable, sizeof(enable));
    const int buffer = 8 << 20;
    setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof(buffer));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(KELVARO__RADAR_POINT_CLOUD_UDP_PORT);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd_);
        fd_ = -1;
    }
}

DatagramSocket::~DatagramSocket()
{
    if (fd_ >= 0) {
        close(fd_);
    }
}

std::vector<uint8_t> DatagramSocket::receive(int timeout_ms)
{
    // poll ignores a negative descriptor, so an unopened socket waits out the time-out and yields
    // an empty vector.
    pollfd ready{fd_, POLLIN, 0};
    if (poll(&ready, 1, timeout_ms) <= 0) {
        return {};
    }
    // Larger than any UDP payload over IPv4 (65507 bytes), so no datagram is cut short.
    std::vector<uint8_t> datagram(65536);
    const ssize_t length = recv(fd_, datagram.data(), datagram.size(), 0);
    datagram.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    return datagram;
}
