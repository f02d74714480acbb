/*
 * Maps the platform property to the enum by exact, case-sensitive comparison, so "Linux" with a
 * capital is refused, not taken as the default.
 */
#include "platform_choice.h"

#include <Poco/Exception.h>
#include <Poco/Util/AbstractConfiguration.h>

Platform platformFromConfig(const Poco::Util::AbstractConfiguration& config)
{
    const std::string name = config.getString(kPlatformKey, "linux");
    if (name == "linux") {
        return Platform::Linux;
    }
    if (name == "sim") {
        return Platform::Sim;
    }
    throw Poco::InvalidArgumentException(std::string(kPlatformKey) + " must be linux or sim, not '" + name + "'");
}
