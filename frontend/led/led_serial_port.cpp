/*
 * Carries a message to the LED controller in lockstep: a byte is written, its acknowledgement is
 * awaited, and only then does the next byte follow. ledSendBytes opens and configures the port for
 * each message and closes it afterwards, so no descriptor outlives a call. A successful
 * ledOpenSerialPort leaves the descriptor to its caller, while its error paths close it
 * themselves.
 */
#include "led/led_controller.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The error number comes in as an argument because the first printf could change errno before
// strerror needs it.
void printPortError(const char* call, int error, const std::string& device)
{
    std::printf(
        "=================================== LED Serial Port Error "
        "===================================\n\n");
    std::printf("Error %i from %s: %s\n", error, call, std::strerror(error));
    std::printf("LED serial device: %s\n", device.c_str());
}

void makeRaw(termios& tty)
{
    tty.c_cflag &= ~static_cast<tcflag_t>(PARENB | CSTOPB | CSIZE | CRTSCTS);
    tty.c_cflag |= CS8 | CREAD | CLOCAL;
    // In canonical mode a read would wait for a line end, which the acknowledgement 0x10 is not;
    // with echo on, received bytes would be sent back.
    tty.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHOE | ECHONL | ISIG);
    tty.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    tty.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL);
    tty.c_oflag &= ~static_cast<tcflag_t>(OPOST | ONLCR);
    // VTIME counts tenths of a second. With VMIN 0 a read returns as soon as a byte arrives, or
    // with 0 after 2 seconds of silence.
    tty.c_cc[VTIME] = 20;
    tty.c_cc[VMIN] = 0;
    cfsetispeed(&tty, B9600);
    cfsetospeed(&tty, B9600);
}

}  // namespace

int ledOpenSerialPort(int* descriptor, const std::string& device)
{
    // O_NOCTTY: the LED line must never become the controlling terminal. O_NONBLOCK: a serial line
    // that does not ignore its modem lines yet would hold the open until the controller raised carrier.
    const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        std::printf("Error %i from open: %s\n", error, std::strerror(error));
        return -1;
    }
    termios tty{};
    if (tcgetattr(fd, &tty) != 0) {
        // Report first, then close: close may overwrite errno.
        printPortError("tcgetattr", errno, device);
        close(fd);
        return -1;
    }
    makeRaw(tty);
    if (tcsetattr(fd, TCSANOW, &tty) != 0) {
        printPortError("tcsetattr", errno, device);
        close(fd);
        return -1;
    }
    // Modem lines are ignored now; the reads must wait their time-out for the acknowledgement.
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        printPortError("fcntl", errno, device);
        close(fd);
        return -1;
    }
    *descriptor = fd;
    return 0;
}

void ledCloseSerialPort(int descriptor)
{
    close(descriptor);
}

int ledSendBytes(const unsigned char* bytes, unsigned length, const std::string& device)
{
    int fd = -1;
    if (ledOpenSerialPort(&fd, device) != 0) {
        std::printf("LED Controller Error: failed to initialise the serial port");
        return -1;
    }
    int result = 0;
    for (unsigned i = 0; i < length; ++i) {
        if (write(fd, &bytes[i], 1) != 1) {
            std::printf("LED Controller Error: sending %x\n", static_cast<unsigned>(bytes[i]));
        }
        unsigned char answer = 0;
        // A time-out gives 0 and an error -1; both end the message just as a byte other than 0x10
        // does.
        const ssize_t got = read(fd, &answer, 1);
        if (got == 1 && answer == 0x10) {
            continue;
        }
        std::puts("LED Controller Error: didn't receive ACK from MSP430");
        if (got == 1) {
            std::printf("Received: 0x%x from MSP430\n", static_cast<unsigned>(answer));
        }
        result = -2;
        // The remaining bytes are not sent: if the third of 11 goes unanswered, the last eight
        // never leave. Leaving the loop instead of returning lets the port be closed below.
        break;
    }
    ledCloseSerialPort(fd);
    return result;
}
