#pragma once
// Plain blocking reads of one raw frame from the four capture devices, used when V4L2 is off.

#include "gpu/raw_frame_layout.h"

#include <array>
#include <cstdint>
#include <string>

// Devices in opening order: /dev/awr1, /dev/awr2, /dev/awr3, /dev/awr4.
using CaptureDevicePaths = std::array<std::string, kDeviceSlots>;
const CaptureDevicePaths& captureDevices();

struct CaptureDeviceRead {
    bool opened = false;                       // false: some device did not open, nothing was read
    std::array<long, kDeviceSlots> samples{};  // samples read from awr1, awr2, awr3, awr4
};

// Clears the frame, then fills the slots in frame order: awr4 into slot 0, awr1 into 1, awr3 into 2
// and awr2 into 3. A short read keeps what arrived, zeros elsewhere.
CaptureDeviceRead readCaptureDevices(const CaptureDevicePaths& devices, uint32_t* frame);
