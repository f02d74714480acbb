#pragma once

#include "cascade/run_paths.h"

#include <string>

// The whole life of the radar after the command line is checked: power, LED
// messages, configuration and start of the chips, the report, the wait, stop
// and power-down, and a closing line that says whether it all succeeded. 0, or
// -1 when a step failed: one before streaming (which ends the run there), a
// start or stop of the frames, or a power-off.
int runRadarStreaming(const std::string& configPath, const std::string& outputFolder, const FrontendPaths& paths);
