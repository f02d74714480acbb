#pragma once

// Messages to the LED controller on its serial line. Every message opens the
// port, sends its bytes one at a time, each acknowledged with 0x10, and
// closes the port. Results: 0 all bytes acknowledged, -1 the port could not
// be opened or configured, -2 an acknowledgement was missing or wrong.

#include <string>

constexpr const char* kLedSerialDevice = "/dev/ttyS0";

int ledOpenSerialPort(int* descriptor, const std::string& device = kLedSerialDevice);
void ledCloseSerialPort(int descriptor);
int ledSendBytes(const unsigned char* bytes, unsigned length, const std::string& device = kLedSerialDevice);

// Channels p, q, r go out high byte first; d, e, a, b are single bytes.
int ledSendCommand0(int p, int q, int r, int d, int e, const std::string& device = kLedSerialDevice);
int ledSendCommand1(int p, int q, int r, int d, int e, const std::string& device = kLedSerialDevice);
int ledSendCommand2(int p, int q, int r, int d, int e, const std::string& device = kLedSerialDevice);
int ledSendCommand3(int p, int q, int r, const std::string& device = kLedSerialDevice);
int ledSendCommand4(int a, int b, const std::string& device = kLedSerialDevice);
int ledSendCommand5(int a, int b, const std::string& device = kLedSerialDevice);
// d goes on the wire before the channels.
int ledSendCommand6(int p, int q, int r, int d, const std::string& device = kLedSerialDevice);
int ledSendCommand7(const std::string& device = kLedSerialDevice);

int ledCommand0Channel1Full(const std::string& device = kLedSerialDevice);
int ledCommand0Channel2Full(const std::string& device = kLedSerialDevice);
int ledCommand0Channel3Full(const std::string& device = kLedSerialDevice);
int ledCommand0AllChannelsFull(const std::string& device = kLedSerialDevice);
int ledCommand3Channel1Full(const std::string& device = kLedSerialDevice);
int ledCommand3Channel2Full(const std::string& device = kLedSerialDevice);
int ledCommand3Channel3Full(const std::string& device = kLedSerialDevice);
int ledCommand3AllChannelsFull(const std::string& device = kLedSerialDevice);
