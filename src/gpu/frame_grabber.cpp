#include "gpu/frame_grabber.h"

#include "gpu/raw_frame_layout.h"
#include "gpu_api/gpu_api.h"
#include "utils/cuda_check.h"

#include <linux/videodev2.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

namespace {

using Clock = std::chrono::system_clock;

// getFrame's wait for an accepted set: about a second, ten frame periods.
constexpr std::chrono::milliseconds kFrameWait{1020};
// The devices deliver their first frames while start waits.
constexpr std::chrono::seconds kStartUpTime{3};

timeval toTimeval(std::chrono::microseconds duration)
{
    return {static_cast<time_t>(duration.count() / 1000000), static_cast<suseconds_t>(duration.count() % 1000000)};
}

}  // namespace

FrameGrabber::FrameGrabber(CaptureDeviceFactory open_device)
    : _width(kCaptureWidth),
      _height(kCaptureHeight),
      _number_of_devices(kDeviceSlots),
      _complex_samples_per_device_frame(_width * _height / 4),
      _open_device(std::move(open_device)),
      _request_flags(_number_of_devices, false),
      _result{false, std::vector<FrameInfo>(_number_of_devices)},
      _last_frames(_number_of_devices)
{}

FrameGrabber::~FrameGrabber()
{
    stop();
}

bool FrameGrabber::init(uint32_t* buffer, uint32_t width, uint32_t height)
{
    _width = width;
    _height = height;
    return openDevices(buffer);
}

bool FrameGrabber::openDevices(uint32_t* buffer)
{
    _buffer = buffer;
    _write_half = buffer;
    _half_index = 0;
    for (uint32_t slot = 0; slot < _number_of_devices; ++slot) {
        const std::string path = "/dev/awr" + std::to_string(kDeviceNumberOfSlot[slot]);
        std::unique_ptr<CaptureDevice> device =
            _open_device({path, V4L2_PIX_FMT_SRGGB8, _width, _height, _fps, _verbose, O_RDWR | O_NONBLOCK});
        if (!device) {
            std::cerr << "Cannot open " + path + " device!\n";
            _devices.clear();
            return false;
        }
        _devices.push_back(std::move(device));
    }
    return true;
}

void FrameGrabber::start()
{
    if (_devices.size() != _number_of_devices) {
        return;  // the threads read every device
    }
    _running = true;
    for (uint32_t slot = 0; slot < _number_of_devices; ++slot) {
        _reader_threads.emplace_back(&FrameGrabber::deviceReaderThread, this, slot);
    }
    _collector_thread = std::thread(&FrameGrabber::collectorThread, this);
    std::this_thread::sleep_for(kStartUpTime);
}

void FrameGrabber::stop()
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _running = false;
        setAllRequestFlags();
    }
    _request_cv.notify_all();
    _done_cv.notify_all();
    for (std::thread& reader : _reader_threads) {
        if (reader.joinable()) {
            reader.join();
        }
    }
    _reader_threads.clear();
    if (_collector_thread.joinable()) {
        _collector_thread.join();
    }
}

FrameSetResult FrameGrabber::getFrame(uint32_t* d_raw)
{
    std::unique_lock<std::mutex> lock(_frame_mutex);
    if (!_frame_cv.wait_for(lock, kFrameWait, [this] { return _frame_ready; })) {
        return {false, _last_frames};
    }
    copyCompletedHalf(d_raw);
    _frame_ready = false;
    return {true, _completed_frames};
}

void FrameGrabber::copyCompletedHalf(uint32_t* d_raw)
{
    const uint32_t* raw = _buffer + static_cast<std::size_t>((_half_index + 1) % 2) *
                                        _complex_samples_per_device_frame * _number_of_devices;
    CHECK_CUDA(cudaMemcpy(d_raw, raw, _complex_samples_per_device_frame * _number_of_devices * sizeof(uint32_t),
                          cudaMemcpyHostToDevice));
}

void FrameGrabber::deviceReaderThread(uint32_t slot)
{
    const uint32_t samples = _complex_samples_per_device_frame;
    while (_running) {
        {
            std::unique_lock<std::mutex> lock(_mutex);
            _request_cv.wait(lock, [&] { return requestFlagSet(slot); });
        }
        if (!_running) {
            break;
        }
        _result.frames[slot] = readDeviceFrame(*_devices[slot], _write_half + static_cast<std::size_t>(slot) * samples,
                                               samples, _max_wait_cycles, _frame_rate);
        clearRequestFlag(slot);
        _done_cv.notify_one();
    }
    // Leaving with the flag clear lets a collector that waits for this set go on to see the stop.
    clearRequestFlag(slot);
    _done_cv.notify_one();
}

void FrameGrabber::collectorThread()
{
    while (_running) {
        if (!framesArrived()) {
            continue;
        }
        if (!grabFrameSet() && _running) {
            // A device that reports readiness without delivering would otherwise have its set
            // retried, and reported, as fast as the threads can turn.
            std::this_thread::sleep_for(framePeriod());
        }
    }
}

// One readiness round: each device in slot order waits up to a frame period. A device that is
// readable, or whose test fails, starts a set; so a device that has gone silent is found by its
// reader, and the round ends soon after a stop.
bool FrameGrabber::framesArrived()
{
    bool arrived = false;
    for (const auto& device : _devices) {
        if (!_running) {
            return false;
        }
        timeval timeout = toTimeval(framePeriod());
        if (device->isReadable(&timeout) != 0) {
            arrived = true;
        }
    }
    return arrived;
}

bool FrameGrabber::grabFrameSet()
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        setAllRequestFlags();
    }
    _request_cv.notify_all();
    {
        std::unique_lock<std::mutex> lock(_mutex);
        _done_cv.wait(lock, [this] { return noRequestFlagSet() || !_running; });
        if (!_running) {
            return false;  // readers may still be writing their entries
        }
    }
    const bool accepted = acceptable(_result.frames);
    {
        std::lock_guard<std::mutex> lock(_frame_mutex);
        _last_frames = _result.frames;
        if (accepted) {
            _half_index = (_half_index + 1) % 2;
            _write_half = _buffer + static_cast<std::size_t>(_half_index) * _complex_samples_per_device_frame *
                                        _number_of_devices;
            _completed_frames = _result.frames;
        }
        _frame_ready = accepted;
    }
    _frame_cv.notify_all();
    return accepted;
}

// The four frames belong together when the readers waited alike and not too long. A set with a
// failed read would carry a stale or partial block and a frame time at the epoch.
bool FrameGrabber::acceptable(const std::vector<FrameInfo>& frames) const
{
    uint16_t min = 0xFFFF;
    uint16_t max = 0;
    for (const FrameInfo& frame : frames) {
        if (frame.data == nullptr) {
            return false;
        }
        min = std::min(min, frame.wait_cycles);
        max = std::max(max, frame.wait_cycles);
    }
    return static_cast<uint32_t>(max - min) < _max_wait_cycle_spread && max < _max_wait_cycles;
}

FrameInfo FrameGrabber::readDeviceFrame(CaptureDevice& device, uint32_t* destination, uint32_t samples,
                                        uint16_t max_wait_cycles, uint16_t frame_rate)
{
    // Only the first test waits (a quarter frame period); the later ones find the time-out spent.
    timeval timeout = toTimeval(std::chrono::microseconds(1000000 / frame_rate / 4));
    const ssize_t expected = static_cast<ssize_t>(samples) * static_cast<ssize_t>(sizeof(uint32_t));
    uint16_t wait_cycles = 0;
    int ready;
    while ((ready = device.isReadable(&timeout)) == 0 && wait_cycles <= max_wait_cycles) {
        if (!_running) {
            return {};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++wait_cycles;
    }
    if (ready == 0) {
        std::cerr << "Cannot read from device - reached max allowed wait cycles=" + std::to_string(max_wait_cycles) +
                         "\n";
        return {nullptr, wait_cycles, {}};
    }

    // Frames that queued up are read over one another, so the newest one stays.
    ssize_t bytes = -1;
    while (ready > 0) {
        bytes = device.read(reinterpret_cast<char*>(destination), static_cast<std::size_t>(expected));
        if (bytes < 0) {
            break;
        }
        timeval none{0, 0};
        ready = device.isReadable(&none);
    }
    if (ready < 0) {
        std::cerr << "Cannot read from device - readiness test failed: " + std::string(std::strerror(errno)) + "\n";
        return {nullptr, wait_cycles, {}};
    }
    const Clock::time_point read_time = Clock::now();
    if (bytes != expected) {
        std::cerr << "Cannot read from device - bytes read=" + std::to_string(bytes) +
                         ", expected=" + std::to_string(expected) + "\n";
        return {nullptr, wait_cycles, {}};
    }
    return {destination, wait_cycles, read_time};
}

std::chrono::microseconds FrameGrabber::framePeriod() const
{
    return std::chrono::microseconds(1000000 / _frame_rate);
}

void FrameGrabber::setAllRequestFlags()
{
    std::fill(_request_flags.begin(), _request_flags.end(), true);
}

void FrameGrabber::clearRequestFlag(uint32_t slot)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _request_flags[slot] = false;
}

bool FrameGrabber::requestFlagSet(uint32_t slot) const
{
    return _request_flags[slot];
}

bool FrameGrabber::noRequestFlagSet() const
{
    return std::none_of(_request_flags.begin(), _request_flags.end(), [](bool flag) { return flag; });
}
