#pragma once
// Live capture of the four radar data streams. One reader thread per capture device fills its block
// of the write half of a pinned double buffer on request; a collector thread requests a set whenever
// frames arrive, accepts it when the four readers' readiness waits agree and every read succeeded,
// and then flips the halves. getFrame hands each accepted set to the GPU once.

#include "gpu/capture_device.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The outcome of one device read.
struct FrameInfo {
    uint32_t* data = nullptr;                           // where the samples were written; null when the read failed
    uint16_t wait_cycles = 0;                           // 1 ms readiness polls made after the first wait
    std::chrono::system_clock::time_point read_time{};  // right after the read; the epoch when it failed
};

struct FrameSetResult {
    bool ok = false;                // an accepted set was copied
    std::vector<FrameInfo> frames;  // one per device, in slot order
};

class FrameGrabber {
public:
    explicit FrameGrabber(CaptureDeviceFactory open_device = openV4l2Device);
    ~FrameGrabber();
    FrameGrabber(const FrameGrabber&) = delete;
    FrameGrabber& operator=(const FrameGrabber&) = delete;

    // buffer: pinned memory of two raw frames. False, after naming the device on standard error,
    // when a device does not open; then no device stays open.
    bool init(uint32_t* buffer, uint32_t width, uint32_t height);
    bool openDevices(uint32_t* buffer);
    // Starts the threads once all devices are open; returns after giving them 3 seconds to deliver.
    void start();
    // Waits up to about a second for an accepted set not handed out before and copies it to d_raw.
    // Not ok: nothing copied, and the entries are those of the last set read.
    FrameSetResult getFrame(uint32_t* d_raw);
    // Ends and joins every thread, whatever the devices do; safe to call again or before start.
    void stop();

private:
    void deviceReaderThread(uint32_t slot);
    void collectorThread();
    bool framesArrived();
    bool grabFrameSet();
    bool acceptable(const std::vector<FrameInfo>& frames) const;
    FrameInfo readDeviceFrame(CaptureDevice& device, uint32_t* destination, uint32_t samples, uint16_t max_wait_cycles,
                              uint16_t frame_rate);
    void copyCompletedHalf(uint32_t* d_raw);
    std::chrono::microseconds framePeriod() const;

    // The caller holds _mutex, except for clearRequestFlag, which takes it.
    void setAllRequestFlags();
    void clearRequestFlag(uint32_t slot);
    bool requestFlagSet(uint32_t slot) const;
    bool noRequestFlagSet() const;

    uint32_t _width;
    uint32_t _height;
    uint32_t _fps = 0;
    uint16_t _frame_rate = 10;
    bool _verbose = false;
    uint32_t _number_of_devices;
    uint32_t _complex_samples_per_device_frame;
    CaptureDeviceFactory _open_device;
    std::vector<std::unique_ptr<CaptureDevice>> _devices;
    std::atomic<bool> _running{false};
    std::vector<std::thread> _reader_threads;
    std::thread _collector_thread;

    std::mutex _mutex;  // guards the request flags; _running changes under it too, so no wake-up is lost
    std::condition_variable _request_cv;
    uint32_t* _buffer = nullptr;
    uint32_t* _write_half = nullptr;
    uint32_t _half_index = 0;
    std::vector<bool> _request_flags;
    FrameSetResult _result;  // the readers' entries of the set in progress
    std::condition_variable _done_cv;
    uint32_t _max_wait_cycle_spread = 5;
    uint16_t _max_wait_cycles = 5000;

    // Guards the completed half from the flip while getFrame copies it, and what is published with it.
    std::mutex _frame_mutex;
    std::condition_variable _frame_cv;
    bool _frame_ready = false;                 // an accepted set waits to be handed out
    std::vector<FrameInfo> _completed_frames;  // entries of the completed half
    std::vector<FrameInfo> _last_frames;       // entries of the last set read, accepted or not
};
