#pragma once
// One V4L2 capture device streaming into memory-mapped driver buffers. The device is opened and
// streaming once create returns; destroying the object stops streaming and closes it.

#include <sys/select.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct V4L2DeviceParameters {
    std::string device_name;
    uint32_t format;  // four-character code of the pixel format
    uint32_t width;
    uint32_t height;
    uint32_t fps;    // 0 leaves the device's frame rate as it is
    bool verbose;    // prints the negotiated format and buffers
    int open_flags;  // flags of open(2); O_NONBLOCK keeps read from waiting for a frame
};

class V4l2Capture {
public:
    // Null when the device cannot be opened or set up; the reason goes to standard error.
    static std::unique_ptr<V4l2Capture> create(const V4L2DeviceParameters& parameters);
    ~V4l2Capture();
    V4l2Capture(const V4l2Capture&) = delete;
    V4l2Capture& operator=(const V4l2Capture&) = delete;

    // select(2) for reading: > 0 a frame is ready (or the device reports an error), 0 time-out,
    // < 0 error with errno set. Null waits without limit; the time-out is updated to the time left.
    int isReadable(timeval* timeout) const;
    // Dequeues the newest captured frame (older ones that queued up are handed back unread), copies
    // at most size bytes of it and queues its buffer again. Returns the bytes copied, or -1 with
    // errno set when no frame could be dequeued.
    ssize_t read(char* buffer, std::size_t size);

private:
    struct Buffer {
        void* start;
        std::size_t length;
    };

    explicit V4l2Capture(int fd) : fd_(fd) {}
    bool setUp(const V4L2DeviceParameters& parameters);
    bool mapBuffers(const std::string& device_name);

    int fd_;
    bool streaming_ = false;
    std::vector<Buffer> buffers_;
};
