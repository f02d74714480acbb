#pragma once
// Four fake capture devices behind the grabber's device paths, and a feeder that delivers frame
// sets to them at a fixed rate, as the radar chips do once streaming.

#include "fake_capture_device.h"
#include "gpu/raw_frame_layout.h"

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

// The four frames of one set, in slot order.
using FakeFrameSet = std::array<FakeFrame, kDeviceSlots>;

class FakeCaptureRig {
public:
    FakeCaptureRig();

    // Opens the device of a path; null for a refused or unknown path. The rig outlives what it opens.
    CaptureDeviceFactory factory();
    void refuse(const std::string& path) { refused_.insert(path); }

    FakeCaptureDevice& slot(uint32_t slot) { return *devices_.at(slot); }
    void deliver(const FakeFrameSet& set, const std::array<uint16_t, kDeviceSlots>& withheld_tests = {});

    // Every open asked for, in order, and how many of the opened devices are still open.
    const std::vector<V4L2DeviceParameters>& requests() const { return requests_; }
    int openCount() const { return *open_; }

private:
    std::array<std::shared_ptr<FakeCaptureDevice>, kDeviceSlots> devices_;
    std::set<std::string> refused_;
    std::vector<V4L2DeviceParameters> requests_;
    std::shared_ptr<std::atomic<int>> open_ = std::make_shared<std::atomic<int>>(0);
};

// Delivers the set that make_set gives for 0, 1, 2, ... one per period, until destroyed.
class FakeCaptureFeeder {
public:
    FakeCaptureFeeder(FakeCaptureRig& rig, std::function<FakeFrameSet(uint64_t)> make_set,
                      std::chrono::milliseconds period = std::chrono::milliseconds(100));
    ~FakeCaptureFeeder();
    FakeCaptureFeeder(const FakeCaptureFeeder&) = delete;
    FakeCaptureFeeder& operator=(const FakeCaptureFeeder&) = delete;

private:
    std::atomic<bool> running_{true};
    std::thread thread_;
};
