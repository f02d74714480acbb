/*
 * Adapts a V4l2Capture to the CaptureDevice interface by owning it and forwarding readiness checks
 * and reads. openV4l2Device returns null when no capture can be created, so the adapter it builds
 * always holds one.
 */
#include "gpu/capture_device.h"

namespace {

class V4l2CaptureDevice final : public CaptureDevice {
public:
    explicit V4l2CaptureDevice(std::unique_ptr<V4l2Capture> capture) : capture_(std::move(capture)) {}
    int isReadable(timeval* timeout) override { return capture_->isReadable(timeout); }
    ssize_t read(char* buffer, std::size_t size) override { return capture_->read(buffer, size); }

private:
    std::unique_ptr<V4l2Capture> capture_;
};

}  // namespace

std::unique_ptr<CaptureDevice> openV4l2Device(const V4L2DeviceParameters& parameters)
{
    std::unique_ptr<V4l2Capture> capture = V4l2Capture::create(parameters);
    if (!capture) {
        return nullptr;
    }
    return std::make_unique<V4l2CaptureDevice>(std::move(capture));
}
