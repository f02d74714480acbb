/*
 * Puts a collecting channel on a named logger at construction and the previous channel back at
 * destruction. In between, the text of each message that reaches the channel is stored, ready to
 * be searched.
 */
#pragma once
// Collects the messages of one framework logger for the lifetime of the object.

#include <Poco/AutoPtr.h>
#include <Poco/Channel.h>
#include <Poco/Logger.h>
#include <Poco/Message.h>

#include <algorithm>
#include <string>
#include <vector>

class CapturedLog {
public:
    explicit CapturedLog(const std::string& logger_name)
        : logger_(Poco::Logger::get(logger_name)), previous_(logger_.getChannel()), channel_(new Collector(messages_))
    {
        logger_.setChannel(channel_);
    }
    ~CapturedLog() { logger_.setChannel(previous_); }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    const std::vector<std::string>& messages() const { return messages_; }

    bool contains(const std::string& text) const
    {
        return std::any_of(messages_.begin(), messages_.end(),
                           [&](const std::string& m) { return m.find(text) != std::string::npos; });
    }

private:
    class Collector : public Poco::Channel {
    public:
        explicit Collector(std::vector<std::string>& messages) : messages_(messages) {}
        void log(const Poco::Message& message) override { messages_.push_back(message.getText()); }

    private:
        std::vector<std::string>& messages_;
    };

    // Members are initialised in this order: the logger must be bound before its channel is read.
    // The vector comes before the channel because the collector keeps a reference to it.
    std::vector<std::string> messages_;
    Poco::Logger& logger_;
    Poco::AutoPtr<Poco::Channel> previous_;
    Poco::AutoPtr<Poco::Channel> channel_;
};
