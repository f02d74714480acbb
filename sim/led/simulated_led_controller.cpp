/*
 * Opens a pseudo-terminal pair, keeps both ends open and answers from a background thread on the
 * master end. The front end opens the other end by the name in device_. The destructor stops the
 * thread before it closes the descriptors the thread uses.
 */
#include "sim/led/simulated_led_controller.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace kelvaro::sim {

namespace {

constexpr std::uint8_t kAcknowledge = 0x10;
// Bounds each wait, and so roughly how long the destructor waits for the thread to see stop_.
constexpr int kPollMs = 20;

}  // namespace

SimulatedLedController::SimulatedLedController()
{
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
        // Saved at once, since close() may change errno.
        const int error = errno;
        if (master_ >= 0) {
            close(master_);
        }
        throw std::runtime_error(std::string("simulated LED controller: no pseudo-terminal: ") + std::strerror(error));
    }
    device_ = ptsname(master_);
    // Holding the terminal side open keeps the pair alive between the front end's messages.
    keeper_ = open(device_.c_str(), O_RDWR | O_NOCTTY);
    if (keeper_ < 0) {
        const int error = errno;
        close(master_);
        throw std::runtime_error("simulated LED controller: cannot open " + device_ + ": " + std::strerror(error));
    }
    // Raw mode passes bytes through unchanged and turns echo off. With echo on, each
    // acknowledgement would come back to the master end and be acknowledged again.
    termios tty{};
    tcgetattr(keeper_, &tty);
    cfmakeraw(&tty);
    tcsetattr(keeper_, TCSANOW, &tty);
    // Started last, when the terminal is ready and no later step can throw with the thread
    // running.
    thread_ = std::thread([this] { serve(); });
}

SimulatedLedController::~SimulatedLedController()
{
    stop_ = true;
    thread_.join();
    close(keeper_);
    close(master_);
}

void SimulatedLedController::serve()
{
    while (!stop_) {
        pollfd ready{master_, POLLIN, 0};
        if (poll(&ready, 1, kPollMs) <= 0 || (ready.revents & POLLIN) == 0) {
            continue;
        }
        // Longer messages are taken in several rounds; 3 bytes read give 3 acknowledgements.
        std::uint8_t buffer[64];
        const ssize_t got = read(master_, buffer, sizeof buffer);
        if (got <= 0) {
            continue;
        }
        // A lost acknowledgement is the front end's to report.
        const std::vector<std::uint8_t> answers(static_cast<std::size_t>(got), kAcknowledge);
        const ssize_t sent = write(master_, answers.data(), answers.size());
        (void)sent;
    }
}

}  // namespace kelvaro::sim
