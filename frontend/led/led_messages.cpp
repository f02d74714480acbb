/*
 * Builds the LED controller's command messages and passes each one whole to ledSendBytes. A
 * command function starts a temporary Message with the start byte and command number, appends its
 * arguments in wire order and finishes with send, whose result it returns unchanged. Chaining
 * works because byte and channels return the same object. Nothing is kept between calls, since
 * each message owns its buffer.
 */
#include "led/led_controller.h"

#include <initializer_list>
#include <vector>

namespace {

constexpr unsigned char kStart = 0x02;
constexpr unsigned char kEnd = 0x0F;
constexpr int kFull = 0xFFFF;
constexpr int kFullDuty = 0x32;
constexpr int kFullTime = 0x96;

class Message {
public:
    explicit Message(int command) { bytes_ = {kStart, static_cast<unsigned char>(command)}; }

    // Keeps only the low 8 bits, with no range check: 0x132 goes out as 0x32.
    Message& byte(int value)
    {
        bytes_.push_back(static_cast<unsigned char>(value & 0xFF));
        return *this;
    }

    Message& channels(std::initializer_list<int> values)
    {
        for (int value : values) {
            // A channel takes two bytes, high one first: 0x1234 becomes 0x12, 0x34. Bits above the
            // sixteenth are dropped by the mask in byte.
            byte(value >> 8).byte(value);
        }
        return *this;
    }

    int send(const std::string& device, bool withEnd = true)
    {
        if (withEnd) {
            // The end byte goes into the buffer itself, so send is meant to be called once per
            // message.
            bytes_.push_back(kEnd);
        }
        return ledSendBytes(bytes_.data(), static_cast<unsigned>(bytes_.size()), device);
    }

private:
    std::vector<unsigned char> bytes_;
};

int sendChannelsAndTwoBytes(int command, int p, int q, int r, int d, int e, const std::string& device)
{
    return Message(command).channels({p, q, r}).byte(d).byte(e).send(device);
}

}  // namespace

int ledSendCommand0(int p, int q, int r, int d, int e, const std::string& device)
{
    return sendChannelsAndTwoBytes(0, p, q, r, d, e, device);
}

int ledSendCommand1(int p, int q, int r, int d, int e, const std::string& device)
{
    return sendChannelsAndTwoBytes(1, p, q, r, d, e, device);
}

int ledSendCommand2(int p, int q, int r, int d, int e, const std::string& device)
{
    return sendChannelsAndTwoBytes(2, p, q, r, d, e, device);
}

int ledSendCommand3(int p, int q, int r, const std::string& device)
{
    return Message(3).channels({p, q, r}).send(device);
}

int ledSendCommand4(int a, int b, const std::string& device)
{
    return Message(4).byte(a).byte(b).send(device);
}

int ledSendCommand5(int a, int b, const std::string& device)
{
    return Message(5).byte(a).byte(b).send(device);
}

int ledSendCommand6(int p, int q, int r, int d, const std::string& device)
{
    // Command 6 is the one message without an end byte, so it is 9 bytes long: start, command, d
    // and three channels of two bytes.
    return Message(6).byte(d).channels({p, q, r}).send(device, false);
}

int ledSendCommand7(const std::string& device)
{
    return Message(7).send(device);
}

int ledCommand0Channel1Full(const std::string& device)
{
    return ledSendCommand0(kFull, 0, 0, kFullDuty, kFullTime, device);
}

int ledCommand0Channel2Full(const std::string& device)
{
    return ledSendCommand0(0, kFull, 0, kFullDuty, kFullTime, device);
}

int ledCommand0Channel3Full(const std::string& device)
{
    return ledSendCommand0(0, 0, kFull, kFullDuty, kFullTime, device);
}

int ledCommand0AllChannelsFull(const std::string& device)
{
    // On the wire this is 02 00 FF FF FF FF FF FF 32 96 0F, 11 bytes in all.
    return ledSendCommand0(kFull, kFull, kFull, kFullDuty, kFullTime, device);
}

int ledCommand3Channel1Full(const std::string& device)
{
    // Sends 02 03 FF FF 00 00 00 00 0F; command 3 carries no bytes after the channels.
    return ledSendCommand3(kFull, 0, 0, device);
}

int ledCommand3Channel2Full(const std::string& device)
{
    return ledSendCommand3(0, kFull, 0, device);
}

int ledCommand3Channel3Full(const std::string& device)
{
    return ledSendCommand3(0, 0, kFull, device);
}

int ledCommand3AllChannelsFull(const std::string& device)
{
    return ledSendCommand3(kFull, kFull, kFull, device);
}
