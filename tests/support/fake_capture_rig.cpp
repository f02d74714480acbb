/*
 * Stands in for the device opener: factory() maps a path to one of the rig's shared fakes and
 * hands out a thin owner that forwards calls and keeps the open count. The feeder thread pushes
 * its sets through the same fakes.
 */
#include "fake_capture_rig.h"

namespace {

// What the grabber owns of a rig's device: closing it leaves the device to the rig.
class OpenedFake final : public CaptureDevice {
public:
    OpenedFake(std::shared_ptr<FakeCaptureDevice> device, std::shared_ptr<std::atomic<int>> open)
        : device_(std::move(device)), open_(std::move(open))
    {
        ++*open_;
    }
    ~OpenedFake() override { --*open_; }
    int isReadable(timeval* timeout) override { return device_->isReadable(timeout); }
    ssize_t read(char* buffer, std::size_t size) override { return device_->read(buffer, size); }

private:
    std::shared_ptr<FakeCaptureDevice> device_;
    std::shared_ptr<std::atomic<int>> open_;
};

}  // namespace

FakeCaptureRig::FakeCaptureRig()
{
    for (auto& device : devices_) {
        device = std::make_shared<FakeCaptureDevice>();
    }
}

CaptureDeviceFactory FakeCaptureRig::factory()
{
    return [this](const V4L2DeviceParameters& parameters) -> std::unique_ptr<CaptureDevice> {
        // Recorded before the checks, so refused and unknown paths show up in requests() too.
        requests_.push_back(parameters);
        if (refused_.count(parameters.device_name) != 0) {
            return nullptr;
        }
        for (uint32_t s = 0; s < kDeviceSlots; ++s) {
            if (parameters.device_name == "/dev/awr" + std::to_string(kDeviceNumberOfSlot[s])) {
                return std::make_unique<OpenedFake>(devices_[s], open_);
            }
        }
        return nullptr;
    };
}

void FakeCaptureRig::deliver(const FakeFrameSet& set, const std::array<uint16_t, kDeviceSlots>& withheld_tests)
{
    for (uint32_t s = 0; s < kDeviceSlots; ++s) {
        // A null frame leaves its device as it was, an unread frame included.
        if (set[s]) {
            devices_[s]->deliver(set[s], withheld_tests[s]);
        }
    }
}

FakeCaptureFeeder::FakeCaptureFeeder(FakeCaptureRig& rig, std::function<FakeFrameSet(uint64_t)> make_set,
                                     std::chrono::milliseconds period)
    : thread_([this, &rig, make_set = std::move(make_set), period] {
          auto next = std::chrono::steady_clock::now();
          for (uint64_t n = 0; running_; ++n) {
              rig.deliver(make_set(n));
              // Deadlines add up from the start, so a slow make_set does not shift later sets;
              // overdue ones go out without a sleep.
              next += period;
              std::this_thread::sleep_until(next);
          }
      })
{}

FakeCaptureFeeder::~FakeCaptureFeeder()
{
    // The thread sees this after its current sleep, so the join can take about a period; the rig
    // must live until then.
    running_ = false;
    thread_.join();
}
