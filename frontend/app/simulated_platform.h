#pragma once

// The front end on the simulated cascade: the platform port on the simulated
// board with its four chips, and, unless the configuration names a serial
// device of its own, a simulated LED controller on a pseudo-terminal.

#include "cascade/run_paths.h"

#include "sim/cascade/simulated_cascade.h"
#include "sim/led/simulated_led_controller.h"

#include <memory>

class SimulatedPlatform {
public:
    // Puts the port on the simulated board and points paths at the simulated LED controller.
    SimulatedPlatform(const kelvaro::sim::CascadeFaults& faults, bool ledDeviceNamed, FrontendPaths& paths);
    // Stops what still polls the simulated chips after the run (one that failed leaves it polling).
    void runEnded();
    // Puts the port back on the Linux devices.
    ~SimulatedPlatform();
    SimulatedPlatform(const SimulatedPlatform&) = delete;
    SimulatedPlatform& operator=(const SimulatedPlatform&) = delete;

private:
    kelvaro::sim::SimulatedCascade cascade_;
    std::unique_ptr<kelvaro::sim::SimulatedLedController> led_;
};
