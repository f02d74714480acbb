#pragma once

#include <string>

// Device and system-file paths the run sequence touches beyond the chips.
struct FrontendPaths {
    std::string ledSerialDevice;
    std::string chronyCommand;
    std::string serialNumberFile;
    std::string radarMountFile;
};
