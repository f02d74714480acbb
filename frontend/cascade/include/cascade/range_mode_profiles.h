#pragma once

// Profiles of the five range modes, loaded from their configuration files and
// switched to on the running chips. Nothing in the run sequence calls these.

#include "chip_client/frontend_state.h"

#include <cstdint>
#include <string>

// Reads the profile of each mode's configuration file under the base directory.
std::int32_t cascadeLoadRangeModeProfiles(const std::string& baseDirectory);
// The mode whose directory the path contains, or -1.
std::int32_t cascadeRangeModeOfConfigFile(const std::string& path);
// Sends the loaded profile of the mode to every chip and checks it was taken.
std::int32_t cascadeSwitchRangeModeProfile(int rangeMode);
