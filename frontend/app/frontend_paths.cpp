/*
 * Reads the front end's device and file settings from the configuration, falling back to a
 * built-in default for each missing key.
 */
#include "app/frontend_paths.h"

#include "gnss/gnss_time_sync.h"
#include "led/led_controller.h"
#include "report/sensor_files.h"

#include <Poco/Util/AbstractConfiguration.h>

FrontendPaths frontendPathsFromConfig(const Poco::Util::AbstractConfiguration& config)
{
    // Filled by position: the order must match the members of FrontendPaths.
    return {
        config.getString(kLedSerialDeviceKey, kLedSerialDevice),
        config.getString(kChronyCommandKey, kChronySourcesCommand),
        config.getString(kSerialNumberFileKey, kSerialNumberFile),
        config.getString(kRadarMountFileKey, kRadarMountFile),
    };
}
