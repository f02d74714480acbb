/*
 * Keeps a slot for one frame and an eventfd in step: deliver() fills the slot and raises the
 * counter, isReadable() selects on it, and read() empties both. One mutex guards the slot, the
 * flags and the count of tests, so a test thread can deliver while a reader waits.
 */
#include "fake_capture_device.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

FakeFrame fakeFrame(uint32_t value, std::size_t samples)
{
    return std::make_shared<const std::vector<uint32_t>>(samples, value);
}

FakeCaptureDevice::FakeCaptureDevice() : event_fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    if (event_fd_ < 0) {
        throw std::runtime_error(std::string("eventfd: ") + std::strerror(errno));
    }
}

FakeCaptureDevice::~FakeCaptureDevice()
{
    close(event_fd_);
}

void FakeCaptureDevice::deliver(FakeFrame frame, uint16_t withheld_tests)
{
    std::lock_guard<std::mutex> lock(mutex_);
    pending_ = std::move(frame);
    announced_ = false;
    withheld_ = withheld_tests;
    const uint64_t one = 1;
    // Adds to the counter: two deliveries without a read leave 2, which the one eventfd read in
    // read() takes back to 0.
    if (write(event_fd_, &one, sizeof(one)) != sizeof(one)) {
        throw std::runtime_error(std::string("eventfd write: ") + std::strerror(errno));
    }
}

void FakeCaptureDevice::failReadiness()
{
    std::lock_guard<std::mutex> lock(mutex_);
    failing_ = true;
}

int FakeCaptureDevice::isReadable(timeval* timeout)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++tests_;
        if (failing_) {
            errno = EIO;
            return -1;
        }
        // Withholding waits for a first successful select, so with 2 withheld the tests of one
        // frame give 1, 0, 0, 1.
        if (pending_ && announced_ && withheld_ > 0) {
            --withheld_;
            if (timeout != nullptr) {
                *timeout = {0, 0};
            }
            return 0;
        }
    }
    // The lock is not held here, or deliver() could not wake a select that is waiting.
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(event_fd_, &readable);
    const int result = select(event_fd_ + 1, &readable, nullptr, nullptr, timeout);
    if (result > 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        announced_ = true;
    }
    return result;
}

ssize_t FakeCaptureDevice::read(char* buffer, std::size_t size)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!pending_) {
        errno = EAGAIN;
        return -1;
    }
    // A smaller buffer gets the front of the frame; the rest is dropped with it.
    const std::size_t bytes = std::min(size, pending_->size() * sizeof(uint32_t));
    std::memcpy(buffer, pending_->data(), bytes);
    pending_.reset();
    announced_ = false;
    uint64_t count;
    if (::read(event_fd_, &count, sizeof(count)) != sizeof(count)) {
        throw std::runtime_error(std::string("eventfd read: ") + std::strerror(errno));
    }
    return static_cast<ssize_t>(bytes);
}

uint64_t FakeCaptureDevice::readinessTests() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return tests_;
}
