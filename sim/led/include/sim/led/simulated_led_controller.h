#pragma once

// The LED controller without hardware: the far end of a pseudo-terminal that
// acknowledges every byte it receives, as the controller does, so the front
// end's LED messages run their whole protocol without a serial port.

#include <atomic>
#include <string>
#include <thread>

namespace kelvaro::sim {

class SimulatedLedController {
public:
    // Throws std::runtime_error when no pseudo-terminal can be had.
    SimulatedLedController();
    ~SimulatedLedController();
    SimulatedLedController(const SimulatedLedController&) = delete;
    SimulatedLedController& operator=(const SimulatedLedController&) = delete;

    // The terminal the front end opens as its serial device.
    const std::string& device() const { return device_; }

private:
    void serve();

    int master_ = -1;
    int keeper_ = -1;
    std::string device_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace kelvaro::sim
