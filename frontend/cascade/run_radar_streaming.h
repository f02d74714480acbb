#pragma once

#include "run_paths.h"

#include <string>

// The whole life of the radar after the command line is checked: power, LED
// messages, configuration and start of the chips, the report, the wait, stop
// and power-down. 0, or -1 when a step before streaming failed.
int runRadarStreaming(const std::string& configPath, const std::string& outputFolder, const FrontendPaths& paths);
