/*
 * Reads one raw frame from the capture devices into a single buffer, one block per slot. All
 * devices are opened before the first read, so if one cannot be opened, none is read.
 */
#include "gpu/capture_device_reads.h"

#include <cstring>
#include <fstream>

const CaptureDevicePaths& captureDevices()
{
    static const CaptureDevicePaths devices = {"/dev/awr1", "/dev/awr2", "/dev/awr3", "/dev/awr4"};
    return devices;
}

CaptureDeviceRead readCaptureDevices(const CaptureDevicePaths& devices, uint32_t* frame)
{
    CaptureDeviceRead result;
    // Cleared first, so whatever a short or failed read leaves unfilled is 0 and not old data.
    std::memset(frame, 0, kRawFrameBytes);
    std::array<std::ifstream, kDeviceSlots> streams;
    for (uint32_t i = 0; i < kDeviceSlots; ++i) {
        streams[i].open(devices[i], std::ios::in | std::ios::binary);
        if (!streams[i].is_open()) {
            return result;  // the streams that did open close with the array
        }
    }
    result.opened = true;
    // Device (index into devices) read into each frame slot.
    constexpr uint32_t kDeviceOfSlot[kDeviceSlots] = {3, 0, 2, 1};
    for (uint32_t slot = 0; slot < kDeviceSlots; ++slot) {
        // Slot 0 holds the block of devices[3], yet its count goes to samples[3]: counts follow
        // the device, not the slot.
        const uint32_t device = kDeviceOfSlot[slot];
        auto* block = reinterpret_cast<char*>(frame + static_cast<std::size_t>(slot) * kDeviceBlockSamples);
        streams[device].read(block, static_cast<std::streamsize>(kDeviceBlockSamples * sizeof(uint32_t)));
        // Counts whole samples only: 10 bytes give 2.
        result.samples[device] =
            static_cast<long>(streams[device].gcount() / static_cast<std::streamsize>(sizeof(uint32_t)));
    }
    return result;
}
