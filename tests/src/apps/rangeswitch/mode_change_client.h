#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// The 8 request bytes, written out by hand so the test does not share the service's encoder.
Bytes requestBytes(std::uint16_t packet_type, std::uint16_t version, std::uint16_t echo, std::uint16_t mode);

// A client on loopback that sends raw datagrams to the service and reads its answers.
class ModeChangeClient {
public:
    explicit ModeChangeClient(std::uint16_t service_port);
    ~ModeChangeClient();
    ModeChangeClient(const ModeChangeClient&) = delete;
    ModeChangeClient& operator=(const ModeChangeClient&) = delete;

    void send(const Bytes& datagram) const;
    std::optional<Bytes> receive(std::chrono::milliseconds limit) const;

private:
    int socket_;
    std::uint16_t service_port_;
};
