#pragma once

// Line scanner under the configuration readers: key=value lines, keys exact,
// values trimmed and decimal, stored in their field's width (low bits kept).

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <type_traits>

struct ConfigPair {
    const char* key;
    const char* value;

    bool is(const char* name) const { return std::strcmp(key, name) == 0; }
};

// Rewinds the open file and passes every key/value line to onPair, until it
// returns true or the file ends. Does nothing when no file is open.
void scanConfigFile(const std::function<bool(const ConfigPair&)>& onPair);

// Sets field from the value when the pair's key is name: integers with
// strtol, floating point with strtod. Returns whether the key matched.
template <typename T>
bool setIfKey(const ConfigPair& pair, const char* name, T& field)
{
    if (!pair.is(name)) {
        return false;
    }
    if constexpr (std::is_floating_point_v<T>) {
        field = static_cast<T>(std::strtod(pair.value, nullptr));
    } else {
        field = static_cast<T>(std::strtol(pair.value, nullptr, 10));
    }
    return true;
}

// As setIfKey, converting with strtoul (the unsigned 32-bit time and
// frequency constants).
inline bool setUnsignedIfKey(const ConfigPair& pair, const char* name, std::uint32_t& field)
{
    if (!pair.is(name)) {
        return false;
    }
    field = static_cast<std::uint32_t>(std::strtoul(pair.value, nullptr, 10));
    return true;
}
