#pragma once

// The sample cascade configuration as the base of a test's configuration file.

#include "support/temp_dir.h"

#include <string>
#include <utility>
#include <vector>

using Settings = std::vector<std::pair<std::string, std::string>>;

// The sample configuration with the given keys' first lines replaced; keys it
// does not have are added at the end.
inline std::string sampleConfigWith(const Settings& settings)
{
    std::string text = readWholeFile(SAMPLE_CASCADE_CONFIG);
    for (const auto& [key, value] : settings) {
        const std::string prefix = key + "=";
        const std::size_t at = text.find("\n" + prefix);
        if (at == std::string::npos) {
            text += prefix + value + "\n";
            continue;
        }
        const std::size_t end = text.find('\n', at + 1);
        text.replace(at + 1, end - at - 1, prefix + value);
    }
    return text;
}
