/*
 * Checks the bytes sent to the LED controller and the handling of its answers. A pseudo-terminal
 * peer plays the controller: it records what arrives and acknowledges, stays silent or answers
 * wrongly. Every send function takes the device path and returns 0 on success, -1 if the port
 * cannot be set up and -2 if an acknowledgement is missing or wrong. Messages on stdout are
 * captured and compared as well.
 */
#include "led/led_controller.h"
#include "frontend/pty_peer.h"
#include "support/case_name.h"
#include "support/odd_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct MessageCase {
    const char* what;
    // Takes the device path, since the pseudo-terminal and its name exist only once the test is
    // running.
    std::function<int(const std::string&)> send;
    Bytes bytes;
};

class LedMessageTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(LedMessageTest, SendsExactlyItsBytesEachAfterTheLastAcknowledgement)
{
    PtyPeer controller(PtyPeer::Mode::AckEverything);
    EXPECT_EQ(GetParam().send(controller.device()), 0);
    EXPECT_EQ(controller.received(), GetParam().bytes);
    // The peer never saw more than one byte waiting, so each byte was held back until the one
    // before it had been acknowledged. The comparison is not for equality because the case without
    // bytes has a burst of 0.
    EXPECT_LE(controller.largestBurst(), 1u);
}

// A message is 0x02, the command number, the values and, except for command 6, the end byte 0x0F.
// Wide values go out high byte first, so 0x1234 becomes 0x12, 0x34. Values too large lose their
// upper bits: command 2 sends 0x12345 as 0x23, 0x45, and command 4 sends only 0x34 of 0x1234.
INSTANTIATE_TEST_SUITE_P(
    Messages, LedMessageTest,
    ::testing::Values(
        MessageCase{"command 0",
                    [](auto& d) { return ledSendCommand0(0x1234, 0x5678, 0x9ABC, 0x11, 0x22, d); },
                    {0x02, 0x00, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0x11, 0x22, 0x0F}},
        MessageCase{"command 1",
                    [](auto& d) { return ledSendCommand1(1, 2, 3, 4, 5, d); },
                    {0x02, 0x01, 0, 1, 0, 2, 0, 3, 4, 5, 0x0F}},
        MessageCase{"command 2 keeps the low bits",
                    [](auto& d) { return ledSendCommand2(0x12345, 2, 3, 0x104, 5, d); },
                    {0x02, 0x02, 0x23, 0x45, 0, 2, 0, 3, 0x04, 5, 0x0F}},
        MessageCase{"command 3",
                    [](auto& d) { return ledSendCommand3(0xFFFF, 0x0100, 0x0001, d); },
                    {0x02, 0x03, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x01, 0x0F}},
        MessageCase{
            "command 4", [](auto& d) { return ledSendCommand4(0x1234, 0x05, d); }, {0x02, 0x04, 0x34, 0x05, 0x0F}},
        MessageCase{"command 5", [](auto& d) { return ledSendCommand5(7, 8, d); }, {0x02, 0x05, 7, 8, 0x0F}},
        MessageCase{"command 6 sends d first and no end byte",
                    [](auto& d) { return ledSendCommand6(0x0102, 0x0304, 0x0506, 0x07, d); },
                    {0x02, 0x06, 0x07, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06}},
        MessageCase{"command 7", [](auto& d) { return ledSendCommand7(d); }, {0x02, 0x07, 0x0F}},
        MessageCase{"command 0, channel 1 full",
                    [](auto& d) { return ledCommand0Channel1Full(d); },
                    {0x02, 0x00, 0xFF, 0xFF, 0, 0, 0, 0, 0x32, 0x96, 0x0F}},
        MessageCase{"command 0, channel 2 full",
                    [](auto& d) { return ledCommand0Channel2Full(d); },
                    {0x02, 0x00, 0, 0, 0xFF, 0xFF, 0, 0, 0x32, 0x96, 0x0F}},
        MessageCase{"command 0, channel 3 full",
                    [](auto& d) { return ledCommand0Channel3Full(d); },
                    {0x02, 0x00, 0, 0, 0, 0, 0xFF, 0xFF, 0x32, 0x96, 0x0F}},
        MessageCase{"command 0, all channels full",
                    [](auto& d) { return ledCommand0AllChannelsFull(d); },
                    {0x02, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x32, 0x96, 0x0F}},
        MessageCase{"command 3, channel 1 full",
                    [](auto& d) { return ledCommand3Channel1Full(d); },
                    {0x02, 0x03, 0xFF, 0xFF, 0, 0, 0, 0, 0x0F}},
        MessageCase{"command 3, channel 2 full",
                    [](auto& d) { return ledCommand3Channel2Full(d); },
                    {0x02, 0x03, 0, 0, 0xFF, 0xFF, 0, 0, 0x0F}},
        MessageCase{"command 3, channel 3 full",
                    [](auto& d) { return ledCommand3Channel3Full(d); },
                    {0x02, 0x03, 0, 0, 0, 0, 0xFF, 0xFF, 0x0F}},
        MessageCase{"command 3, all channels full",
                    [](auto& d) { return ledCommand3AllChannelsFull(d); },
                    {0x02, 0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
        MessageCase{"line feed, carriage return, XON and XOFF pass untranslated",
                    [](auto& d) { return ledSendCommand0(0x0A0D, 0x1113, 0x0D0A, 0x11, 0x13, d); },
                    {0x02, 0x00, 0x0A, 0x0D, 0x11, 0x13, 0x0D, 0x0A, 0x11, 0x13, 0x0F}},
        MessageCase{"no bytes", [](auto& d) { return ledSendBytes(nullptr, 0, d); }, {}}),
    caseName<MessageCase>);

// Runs the action and returns what it printed. Results other than the text have to leave through
// variables the action captures by reference.
std::string capturedStdout(const std::function<void()>& action)
{
    testing::internal::CaptureStdout();
    action();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// The controller listens at 9600 baud on a raw line: anything else garbles or swallows its bytes.
TEST(LedController, LeavesTheLineRawAt9600Baud)
{
    PtyPeer controller(PtyPeer::Mode::AckEverything);
    // The port is configured as part of sending, so without a successful send the settings read
    // next would mean nothing.
    ASSERT_EQ(ledSendCommand7(controller.device()), 0);
    const termios tty = controller.lineSettings();
    EXPECT_EQ(cfgetospeed(&tty), static_cast<speed_t>(B9600));
    EXPECT_EQ(cfgetispeed(&tty), static_cast<speed_t>(B9600));
    // The mask includes the flags that must be off: with only these three left, the line has 8
    // data bits, no parity, one stop bit and no hardware flow control.
    EXPECT_EQ(tty.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS | CREAD | CLOCAL), CS8 | CREAD | CLOCAL);
    // With any of these set, the terminal layer could change or swallow bytes such as 0x0A, 0x0D,
    // 0x11 and 0x13, which are ordinary values in a message.
    EXPECT_EQ(tty.c_iflag & (IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY), 0u);
    EXPECT_EQ(tty.c_oflag & (OPOST | ONLCR), 0u);
    EXPECT_EQ(tty.c_lflag & (ICANON | ECHO | ECHOE | ECHONL | ISIG), 0u);
    // VTIME counts tenths of a second, so 20 is 2 seconds. With VMIN at 0 a read returns on the
    // first byte or, after that time, with nothing.
    EXPECT_EQ(tty.c_cc[VTIME], 20);
    EXPECT_EQ(tty.c_cc[VMIN], 0);
}

TEST(LedController, ASilentControllerCostsOneTimeOutAndStopsTheMessage)
{
    PtyPeer controller(PtyPeer::Mode::Silent);
    int result = 0;
    const auto start = std::chrono::steady_clock::now();
    const std::string printed = capturedStdout([&] { result = ledCommand0Channel3Full(controller.device()); });
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result, -2);
    // Only the first byte went out: without its acknowledgement the remaining ones are not sent.
    EXPECT_EQ(controller.received(), Bytes{0x02});
    EXPECT_EQ(printed, "LED Controller Error: didn't receive ACK from MSP430\n");
    // The bound is a little below 2 seconds to allow for timer inaccuracy.
    EXPECT_GE(waited, std::chrono::milliseconds(1900)) << "the read waits its 2 s time-out";
}

TEST(LedController, AWrongAnswerIsReportedAndEndsTheMessage)
{
    // With these arguments the peer acknowledges two bytes and answers the third with 0x06.
    PtyPeer controller(PtyPeer::Mode::WrongAnswer, 3, 0x06);
    int result = 0;
    const std::string printed = capturedStdout([&] { result = ledCommand0Channel3Full(controller.device()); });
    EXPECT_EQ(result, -2);
    EXPECT_EQ(controller.received(), (Bytes{0x02, 0x00, 0x00}));
    // A wrong answer adds a second line with the byte received, which a silent controller does not
    // cause. The result code is the same for both.
    EXPECT_EQ(printed, "LED Controller Error: didn't receive ACK from MSP430\nReceived: 0x6 from MSP430\n");
}

TEST(LedController, AMissingDeviceFailsToOpen)
{
    int result = 0;
    const std::string printed = capturedStdout([&] { result = ledCommand3Channel1Full("/nonexistent/ttyLED"); });
    EXPECT_EQ(result, -1);
    // Error 2 is ENOENT. The second message ends without a line feed, and the comparison is exact.
    EXPECT_EQ(printed,
              "Error 2 from open: No such file or directory\n"
              "LED Controller Error: failed to initialise the serial port");
}

std::string plainFileIn(const TempDir& dir)
{
    return dir.write("plain_file", "");
}

class LedNotATerminalTest : public ::testing::TestWithParam<OddFileCase> {};

// A setting may name anything: what is no serial line fails like a controller that cannot be reached,
// and says which device it was.
TEST_P(LedNotATerminalTest, FailsToConfigureAndNamesTheDevice)
{
    TempDir dir;
    const std::string device = GetParam().make(dir);
    // Starts as an invalid descriptor and must still be one after the failure, so a caller has
    // nothing to use or close.
    int descriptor = -1;
    int result = 0;
    // Calls the open function directly, because the send functions do not hand out the descriptor.
    const std::string printed = capturedStdout([&] { result = ledOpenSerialPort(&descriptor, device); });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(descriptor, -1);
    EXPECT_NE(printed.find("LED Serial Port Error"), std::string::npos);
    // Error 25 is ENOTTY on Linux. It comes from tcgetattr, so the open itself succeeded and the
    // device was turned down only when its line settings were asked for.
    EXPECT_NE(
        printed.find("Error 25 from tcgetattr: Inappropriate ioctl for device\nLED serial device: " + device + "\n"),
        std::string::npos)
        << printed;
}

// For the FIFO the open must also return without waiting for another process, or tcgetattr would
// not be reached.
INSTANTIATE_TEST_SUITE_P(Devices, LedNotATerminalTest,
                         ::testing::Values(OddFileCase{"a plain file", plainFileIn}, OddFileCase{"a FIFO", fifoIn},
                                           OddFileCase{"a device", endlessDevice}),
                         caseName<OddFileCase>);

}  // namespace
