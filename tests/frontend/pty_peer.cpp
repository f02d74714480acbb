/*
 * Plays a serial device on the master side of a pseudo-terminal, while a sender opens the other
 * side by the name in device_. The constructor prepares the pair and starts a thread that reads
 * bytes, records them and answers as the mode says. The record and the largest burst are shared
 * under mutex_, so they can be asked for while the thread runs. The destructor joins the thread
 * before it closes the descriptors.
 */
#include "pty_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>
#include <stdexcept>

PtyPeer::PtyPeer(Mode mode, std::size_t wrongAt, std::uint8_t wrongByte)
    : mode_(mode), wrongAt_(wrongAt), wrongByte_(wrongByte)
{
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    // The terminal side cannot be opened until access is granted and the lock removed, so both
    // steps come before the open of device_.
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
        throw std::runtime_error("no pseudo-terminal");
    }
    device_ = ptsname(master_);
    // Holding the terminal side open keeps the pair alive between messages.
    keeper_ = open(device_.c_str(), O_RDWR | O_NOCTTY);
    // A cooked line at another speed: what the sender leaves of it shows in lineSettings().
    termios tty{};
    tcgetattr(keeper_, &tty);
    tty.c_iflag |= ICRNL | IXON | BRKINT;
    tty.c_oflag |= OPOST | ONLCR;
    tty.c_lflag |= ICANON | ECHO | ECHOE | ISIG;
    cfsetispeed(&tty, B38400);
    cfsetospeed(&tty, B38400);
    tcsetattr(keeper_, TCSANOW, &tty);
    // Started last, because serve() uses master_ and the modes straight away.
    thread_ = std::thread([this] { serve(); });
}

PtyPeer::~PtyPeer()
{
    stop_ = true;
    thread_.join();
    close(keeper_);
    close(master_);
}

termios PtyPeer::lineSettings() const
{
    // Settings belong to the terminal and not to a descriptor, so keeper_ shows what the sender
    // set through its own.
    termios tty{};
    tcgetattr(keeper_, &tty);
    return tty;
}

std::vector<std::uint8_t> PtyPeer::received() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

std::size_t PtyPeer::largestBurst() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return largestBurst_;
}

void PtyPeer::serve()
{
    while (!stop_) {
        pollfd ready{master_, POLLIN, 0};
        // The 20 ms limit lets the loop notice stop_ even when no byte arrives.
        if (poll(&ready, 1, 20) <= 0 || (ready.revents & POLLIN) == 0) {
            continue;
        }
        std::uint8_t buffer[64];
        const ssize_t got = read(master_, buffer, sizeof buffer);
        if (got <= 0) {
            continue;
        }
        std::vector<std::uint8_t> answers;
        {
            // The lock ends before the answers are written, so a slow write does not hold up the
            // accessors.
            std::lock_guard<std::mutex> lock(mutex_);
            for (ssize_t i = 0; i < got; ++i) {
                received_.push_back(buffer[i]);
                if (mode_ == Mode::AckEverything) {
                    answers.push_back(0x10);
                } else if (mode_ == Mode::WrongAnswer) {
                    // The byte is already stored, so the size is its number counted from 1: with
                    // wrongAt_ 3 the third byte gets the wrong answer, and with 0 none does.
                    answers.push_back(received_.size() == wrongAt_ ? wrongByte_ : 0x10);
                }
            }
            if (static_cast<std::size_t>(got) > largestBurst_) {
                largestBurst_ = static_cast<std::size_t>(got);
            }
        }
        if (!answers.empty()) {
            (void)write(master_, answers.data(), answers.size());
        }
    }
}
