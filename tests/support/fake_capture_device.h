#pragma once
// A capture device for tests: the test hands it frames, and it signals them through an eventfd that
// select finds readable, as a V4L2 device signals a filled buffer.

#include "gpu/capture_device.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

using FakeFrame = std::shared_ptr<const std::vector<uint32_t>>;

// A frame of samples all equal to value.
FakeFrame fakeFrame(uint32_t value, std::size_t samples);

class FakeCaptureDevice : public CaptureDevice {
public:
    FakeCaptureDevice();
    ~FakeCaptureDevice() override;
    FakeCaptureDevice(const FakeCaptureDevice&) = delete;
    FakeCaptureDevice& operator=(const FakeCaptureDevice&) = delete;

    // Makes frame the next one to read; an older unread one is dropped. The first readiness test
    // that finds it ready is the collector's; the next withheld_tests tests say "not ready", so the
    // reader counts that many wait cycles.
    void deliver(FakeFrame frame, uint16_t withheld_tests = 0);
    // From now on every readiness test fails with EIO.
    void failReadiness();

    int isReadable(timeval* timeout) override;
    ssize_t read(char* buffer, std::size_t size) override;

    uint64_t readinessTests() const;

private:
    mutable std::mutex mutex_;
    int event_fd_;
    FakeFrame pending_;
    bool announced_ = false;
    uint16_t withheld_ = 0;
    bool failing_ = false;
    uint64_t tests_ = 0;
};
