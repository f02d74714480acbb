#pragma once

// The sim_faults setting of the simulated platform: faults to switch on in the simulated chips.

#include "sim/chips/sim_faults.h"

namespace Poco::Util {
class AbstractConfiguration;
}

constexpr const char* kSimFaultsKey = "sim_faults";

// The faults the configuration names, none when it names none. A malformed value throws
// Poco::InvalidArgumentException with a message that says what is wrong.
kelvaro::sim::CascadeFaults simFaultsFromConfig(const Poco::Util::AbstractConfiguration& config);
