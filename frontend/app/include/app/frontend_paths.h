#pragma once

// Device and system-file paths the front end touches, each overridable by a
// configuration key so that tests and the simulator can point elsewhere.

#include "cascade/run_paths.h"

#include <string>

namespace Poco::Util {
class AbstractConfiguration;
}

constexpr const char* kLedSerialDeviceKey = "led_serial_device";
constexpr const char* kChronyCommandKey = "chrony_command";
constexpr const char* kSerialNumberFileKey = "serial_number_file";
constexpr const char* kRadarMountFileKey = "radar_mount_file";

FrontendPaths frontendPathsFromConfig(const Poco::Util::AbstractConfiguration& config);
