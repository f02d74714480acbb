/*
 * Builds mode change requests byte by byte and exchanges datagrams with a UDP service on
 * 127.0.0.1. One socket, bound at construction and closed at destruction, serves both directions,
 * so answers to the sender's address queue up on it. Each receive takes one datagram from that
 * queue.
 */
#include "mode_change_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <stdexcept>

Bytes requestBytes(std::uint16_t packet_type, std::uint16_t version, std::uint16_t echo, std::uint16_t mode)
{
    Bytes bytes;
    // High byte first: echo 0x1234 becomes 12 34 at offsets 4 and 5.
    for (std::uint16_t field : {packet_type, version, echo, mode}) {
        bytes.push_back(static_cast<std::uint8_t>(field >> 8));
        bytes.push_back(static_cast<std::uint8_t>(field & 0xFF));
    }
    return bytes;
}

namespace {

sockaddr_in loopback(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

}  // namespace

ModeChangeClient::ModeChangeClient(std::uint16_t service_port)
    : socket_(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP)), service_port_(service_port)
{
    // Port 0 lets the kernel pick a free port.
    const sockaddr_in any_port = loopback(0);
    if (socket_ < 0 || bind(socket_, reinterpret_cast<const sockaddr*>(&any_port), sizeof any_port) < 0)
        throw std::runtime_error("cannot open the client socket");
}

ModeChangeClient::~ModeChangeClient()
{
    close(socket_);
}

void ModeChangeClient::send(const Bytes& datagram) const
{
    const sockaddr_in service = loopback(service_port_);
    if (sendto(socket_, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&service),
               sizeof service) != static_cast<ssize_t>(datagram.size()))
        throw std::runtime_error("cannot send to the service");
}

std::optional<Bytes> ModeChangeClient::receive(std::chrono::milliseconds limit) const
{
    pollfd ready{socket_, POLLIN, 0};
    // A timeout and a poll error both count as no answer.
    if (poll(&ready, 1, static_cast<int>(limit.count())) <= 0)
        return std::nullopt;
    Bytes datagram(64);
    const ssize_t size = recv(socket_, datagram.data(), datagram.size(), 0);
    if (size < 0)
        return std::nullopt;
    // Cut to the received length, so comparing with expected bytes checks the length too.
    datagram.resize(static_cast<std::size_t>(size));
    return datagram;
}
