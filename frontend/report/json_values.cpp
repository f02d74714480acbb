/*
 * Turns C++ values into JSON text for the report writer, which prints the results without further
 * quoting. Whatever JSON cannot express or the input does not supply becomes the bare word null,
 * so the object stays well formed.
 */
#include "json_values.h"

#include <cmath>
#include <cstdio>
#include <cstring>

std::string jsonString(const char* text)
{
    if (text == nullptr) {
        return "null";
    }
    std::string out = "\"";
    for (const char* c = text; *c != '\0'; ++c) {
        // Where char is signed, bytes from 0x80 up would be negative and count as control
        // characters below; unsigned, UTF-8 text passes through unchanged.
        const auto byte = static_cast<unsigned char>(*c);
        switch (byte) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (byte < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
                out += escaped;
            } else {
                out += *c;
            }
        }
    }
    return out + "\"";
}

std::string jsonNumber(double value)
{
    if (!std::isfinite(value)) {
        return "null";
    }
    char text[32];
    // 1234567 comes out as 1.23457e+06, which JSON accepts as a number.
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string jsonIntegerText(const char* text, std::size_t capacity)
{
    if (text == nullptr) {
        return "null";
    }
    const std::size_t length = strnlen(text, capacity);
    // No terminator within the capacity: the text may be cut off, so it is not used.
    if (length == capacity) {
        return "null";
    }
    std::size_t digitsFrom = text[0] == '-' ? 1 : 0;
    // Rejects an empty text and a lone minus sign.
    if (length == digitsFrom) {
        return "null";
    }
    for (std::size_t i = digitsFrom; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return "null";
        }
    }
    return std::string(text, length);
}
