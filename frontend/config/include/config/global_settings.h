#pragma once

#include <cstdint>

// Switches of the global section of the mmWave configuration file.
struct GlobalSettings {
    std::uint8_t LinkAdvanceFrameTest;
    std::uint8_t LinkContModeTest;
    std::uint8_t LinkDynChirpTest;
    std::uint8_t LinkDynProfileTest;
    std::uint8_t LinkAdvChirpTest;
    std::uint8_t EnableFwDownload;
    std::uint8_t EnableMmwlLogging;
    std::uint8_t CalibEnable;
    std::uint8_t CalibStoreRestore;
    std::uint8_t CascadeDeviceMap;
    std::uint8_t TransferMode;
    std::uint8_t IsFlashConnected;
};
