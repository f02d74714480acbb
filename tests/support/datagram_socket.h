#pragma once
// A UDP socket bound to the point-cloud port, receiving whole datagrams with a time-out.

#include <cstdint>
#include <vector>

class DatagramSocket {
public:
    DatagramSocket();
    ~DatagramSocket();
    DatagramSocket(const DatagramSocket&) = delete;
    DatagramSocket& operator=(const DatagramSocket&) = delete;

    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // The next datagram, or an empty vector when none arrives within timeout_ms.
    std::vector<uint8_t> receive(int timeout_ms);

private:
    int fd_ = -1;
};
