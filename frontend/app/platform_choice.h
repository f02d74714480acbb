#pragma once

// Which board the platform port drives: the real devices, or the simulated cascade of sim/.

#include <string>

namespace Poco::Util {
class AbstractConfiguration;
}

enum class Platform { Linux, Sim };

constexpr const char* kPlatformKey = "platform";

// The platform the configuration names, Linux when it names none. Any other value than "linux" or
// "sim" throws Poco::InvalidArgumentException with a message naming the key and the value.
Platform platformFromConfig(const Poco::Util::AbstractConfiguration& config);
