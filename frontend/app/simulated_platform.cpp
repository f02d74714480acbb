/*
 * Holds the platform port on the simulated cascade for the lifetime of one object; runEnded has to
 * come before destruction, while the board can still be polled.
 */
#include "simulated_platform.h"

#include "port/linux_board.h"
#include "port/port_board.h"
#include "port/rls_port.h"

#include <Poco/Exception.h>

SimulatedPlatform::SimulatedPlatform(const kelvaro::sim::CascadeFaults& faults, bool ledDeviceNamed,
                                     FrontendPaths& paths)
    : cascade_(faults)
{
    if (rlsUseBoard(cascade_.board()) != 0) {
        throw Poco::IllegalStateException("the platform port is busy and cannot take the simulated board");
    }
    if (!ledDeviceNamed) {
        led_ = std::make_unique<kelvaro::sim::SimulatedLedController>();
        paths.ledSerialDevice = led_->device();
    }
}

void SimulatedPlatform::runEnded()
{
    if (rlsIrqPollingThreadRunning()) {
        rlsStopIrqPollingThread();
    }
}

SimulatedPlatform::~SimulatedPlatform()
{
    // Members are destroyed after this body, so the port leaves the board while cascade_ still
    // exists.
    rlsUseBoard(linuxBoard());
}
