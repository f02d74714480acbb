/*
 * Passes the text of the sim_faults property to the simulator's parser and turns a refusal into an
 * exception carrying the parser's message.
 */
#include "sim_fault_setting.h"

#include <Poco/Exception.h>
#include <Poco/Util/AbstractConfiguration.h>

kelvaro::sim::CascadeFaults simFaultsFromConfig(const Poco::Util::AbstractConfiguration& config)
{
    kelvaro::sim::CascadeFaults faults{};
    std::string error;
    if (!kelvaro::sim::parseSimFaults(config.getString(kSimFaultsKey, ""), faults, error)) {
        throw Poco::InvalidArgumentException(error);
    }
    return faults;
}
