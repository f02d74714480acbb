/*
 * Records library warnings and errors so that tests can compare them. The constructor empties one
 * static list and installs callbacks that append to it; the destructor sets both callbacks back to
 * null. Objects whose lifetimes overlap would share that list and those callbacks.
 */
#pragma once

#include <string>
#include <vector>

#include "kelvaro_radar_api_core/diagnostics.h"

// Routes both library sinks into a list for the lifetime of the object.
class SinkCapture {
public:
    struct Message {
        std::string level;
        std::string text;
        bool operator==(const Message& o) const { return level == o.level && text == o.text; }
    };

    SinkCapture()
    {
        messages().clear();
        // The lambda captures nothing, so it reaches the list through a static function. Message
        // copies the text into a string, which outlives the callback's argument.
        kelvaro_set_on_warning_callback([](const char* m) { messages().push_back({"warning", m}); });
        kelvaro_set_on_error_callback([](const char* m) { messages().push_back({"error", m}); });
    }
    ~SinkCapture()
    {
        kelvaro_set_on_warning_callback(nullptr);
        kelvaro_set_on_error_callback(nullptr);
    }
    SinkCapture(const SinkCapture&) = delete;
    SinkCapture& operator=(const SinkCapture&) = delete;

    const std::vector<Message>& all() const { return messages(); }
    void clear() { messages().clear(); }

private:
    static std::vector<Message>& messages()
    {
        static std::vector<Message> list;
        return list;
    }
};

inline std::ostream& operator<<(std::ostream& os, const SinkCapture::Message& m)
{
    return os << m.level << ": " << m.text;
}
