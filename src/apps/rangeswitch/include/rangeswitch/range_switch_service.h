#pragma once

#include "rangeswitch/mode_change_packets.h"
#include "rangeswitch/supervisor_commands.h"

#include <netinet/in.h>
#include <atomic>
#include <cstdint>
#include <string>

struct RangeSwitchSettings {
    // Directory of the mmWave configuration files, ending in '/'.
    std::string config_dir;
    // 0 lets the system pick a free port (see localPort()).
    std::uint16_t port;
    CommandRunner run_command;
};

// Answers mode-change requests on one UDP socket and switches the running supervisor group.
// Progress goes to standard output and failures to standard error, one line each.
class RangeSwitchService {
public:
    RangeSwitchService(RangeSwitchSettings settings, const std::atomic<bool>& stop_requested);
    ~RangeSwitchService();
    RangeSwitchService(const RangeSwitchService&) = delete;
    RangeSwitchService& operator=(const RangeSwitchService&) = delete;

    // 0 when the socket listens; otherwise the failed call's result after its message.
    int setUp();
    std::uint16_t localPort() const;

    // The first of modes 0 to 3 whose group runs, or kelvaro_radar_mode_unknown.
    void detectCurrentMode();
    std::uint16_t currentMode() const { return current_mode_; }

    // Handles requests until the stop flag is seen.
    void serve();

private:
    void handleRequest(const ModeChangeRequest& request, const sockaddr_in& sender, socklen_t sender_length);
    bool modeSupported(std::uint16_t mode) const;
    void switchMode(std::uint16_t mode);
    void closeSocket();

    RangeSwitchSettings settings_;
    const std::atomic<bool>& stop_requested_;
    int socket_ = -1;
    std::uint16_t current_mode_;
};

// The whole program: set-up, detection, requests until stopped. Returns the exit status.
int runRangeswitch(RangeSwitchSettings settings, const std::atomic<bool>& stop_requested);
