#pragma once
// What the frame grabber needs of a capture device, and the factory through which it opens one:
// the V4L2 device in the product, objects of their own in tests.

#include "v4l2/v4l2_capture.h"

#include <sys/select.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <memory>

class CaptureDevice {
public:
    virtual ~CaptureDevice() = default;
    // > 0 readable, 0 time-out, < 0 error; null waits without limit; the time-out is updated to the
    // time left.
    virtual int isReadable(timeval* timeout) = 0;
    // Copies the newest captured frame, at most size bytes; the bytes copied, or -1.
    virtual ssize_t read(char* buffer, std::size_t size) = 0;
};

// Null when the device cannot be opened and set up.
using CaptureDeviceFactory = std::function<std::unique_ptr<CaptureDevice>(const V4L2DeviceParameters&)>;

std::unique_ptr<CaptureDevice> openV4l2Device(const V4L2DeviceParameters& parameters);
