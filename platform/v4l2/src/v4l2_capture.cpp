/*
 * Captures video frames through the V4L2 memory-mapping interface. create wraps the open
 * descriptor in an object at once, and setUp then fixes the format and frame rate, maps the
 * driver's buffers, queues them and starts the stream. From then on buffers circulate: the driver
 * fills a queued one, read dequeues it, copies the frame out and queues it again. The destructor
 * undoes whatever part of the set-up was reached, so a failed step just returns false.
 */
#include "v4l2/v4l2_capture.h"

#include <linux/videodev2.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>

namespace {

// Enough for the reader to fall a few frames behind without the driver dropping any.
constexpr unsigned kBufferCount = 4;

// ioctl that retries when a signal interrupts it.
int control(int fd, unsigned long request, void* argument)
{
    int result;
    do {
        result = ioctl(fd, request, argument);
    } while (result < 0 && errno == EINTR);
    return result;
}

// Must run right after the failed call, while errno still belongs to it. The constant false lets
// callers return the result directly.
bool fail(const std::string& device_name, const char* step)
{
    std::cerr << device_name << ": " << step << " failed: " << std::strerror(errno) << std::endl;
    return false;
}

// The first character sits in the lowest byte: 0x56595559 gives "YUYV".
std::string fourcc(uint32_t code)
{
    return {static_cast<char>(code & 0xff), static_cast<char>((code >> 8) & 0xff),
            static_cast<char>((code >> 16) & 0xff), static_cast<char>((code >> 24) & 0xff)};
}

}  // namespace

std::unique_ptr<V4l2Capture> V4l2Capture::create(const V4L2DeviceParameters& parameters)
{
    const int fd = open(parameters.device_name.c_str(), parameters.open_flags);
    if (fd < 0) {
        fail(parameters.device_name, "open");
        return nullptr;
    }
    // From here on the object owns the descriptor, so returning null below also closes it and
    // unmaps any buffers.
    std::unique_ptr<V4l2Capture> capture(new V4l2Capture(fd));
    if (!capture->setUp(parameters)) {
        return nullptr;
    }
    return capture;
}

bool V4l2Capture::setUp(const V4L2DeviceParameters& parameters)
{
    const std::string& name = parameters.device_name;
    v4l2_capability capability{};
    if (control(fd_, VIDIOC_QUERYCAP, &capability) < 0) {
        return fail(name, "VIDIOC_QUERYCAP");
    }
    // capabilities describes the whole physical device, device_caps just the node that was opened.
    // One device can have several nodes, so the narrower set is preferred when the driver supplies
    // it.
    const uint32_t caps =
        (capability.capabilities & V4L2_CAP_DEVICE_CAPS) != 0 ? capability.device_caps : capability.capabilities;
    if ((caps & V4L2_CAP_VIDEO_CAPTURE) == 0 || (caps & V4L2_CAP_STREAMING) == 0) {
        std::cerr << name << ": not a streaming video capture device" << std::endl;
        return false;
    }

    // The format has to be settled before buffers are requested, because their size depends on it.
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    format.fmt.pix.width = parameters.width;
    format.fmt.pix.height = parameters.height;
    format.fmt.pix.pixelformat = parameters.format;
    format.fmt.pix.field = V4L2_FIELD_ANY;
    if (control(fd_, VIDIOC_S_FMT, &format) < 0) {
        return fail(name, "VIDIOC_S_FMT");
    }
    // A driver adjusts what it cannot do; frames of another size or format would be misread.
    if (format.fmt.pix.pixelformat != parameters.format || format.fmt.pix.width != parameters.width ||
        format.fmt.pix.height != parameters.height) {
        std::cerr << name << ": device offers " << fourcc(format.fmt.pix.pixelformat) << " " << format.fmt.pix.width
                  << "x" << format.fmt.pix.height << " instead of " << fourcc(parameters.format) << " "
                  << parameters.width << "x" << parameters.height << std::endl;
        return false;
    }
    if (parameters.verbose) {
        std::cerr << name << ": " << fourcc(format.fmt.pix.pixelformat) << " " << format.fmt.pix.width << "x"
                  << format.fmt.pix.height << ", " << format.fmt.pix.sizeimage << " bytes per frame" << std::endl;
    }

    // The rate is passed as the time per frame, so 30 fps becomes 1/30 second.
    if (parameters.fps != 0) {
        v4l2_streamparm rate{};
        rate.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        rate.parm.capture.timeperframe.numerator = 1;
        rate.parm.capture.timeperframe.denominator = parameters.fps;
        if (control(fd_, VIDIOC_S_PARM, &rate) < 0) {
            return fail(name, "VIDIOC_S_PARM");
        }
    }

    if (!mapBuffers(name)) {
        return false;
    }
    // The driver can fill only queued buffers, so they are all handed over before streaming
    // starts.
    for (unsigned i = 0; i < buffers_.size(); ++i) {
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        buffer.index = i;
        if (control(fd_, VIDIOC_QBUF, &buffer) < 0) {
            return fail(name, "VIDIOC_QBUF");
        }
    }
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (control(fd_, VIDIOC_STREAMON, &type) < 0) {
        return fail(name, "VIDIOC_STREAMON");
    }
    // Set only after the stream has started, so the destructor does not stop one that never ran.
    streaming_ = true;
    return true;
}

// A buffer's position in buffers_ equals its driver index, which read relies on to find the
// mapping of a dequeued frame.
bool V4l2Capture::mapBuffers(const std::string& name)
{
    v4l2_requestbuffers request{};
    request.count = kBufferCount;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    if (control(fd_, VIDIOC_REQBUFS, &request) < 0) {
        return fail(name, "VIDIOC_REQBUFS");
    }
    // The driver writes back the number it granted, which may differ from the request. With at
    // least two, it can fill one while read copies from another.
    if (request.count < 2) {
        std::cerr << name << ": only " << request.count << " capture buffer granted" << std::endl;
        return false;
    }
    for (unsigned i = 0; i < request.count; ++i) {
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        buffer.index = i;
        if (control(fd_, VIDIOC_QUERYBUF, &buffer) < 0) {
            return fail(name, "VIDIOC_QUERYBUF");
        }
        // The offset comes from the driver and identifies the buffer to mmap; it is not a position
        // in a file.
        void* start = mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, buffer.m.offset);
        if (start == MAP_FAILED) {
            return fail(name, "mmap");
        }
        // Recorded one by one, so that if a later buffer fails the destructor still unmaps the
        // earlier ones.
        buffers_.push_back({start, buffer.length});
    }
    return true;
}

// Stops the driver from writing before the buffers are unmapped, and closes the descriptor last
// because the stop request needs it.
V4l2Capture::~V4l2Capture()
{
    if (streaming_) {
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        control(fd_, VIDIOC_STREAMOFF, &type);
    }
    for (const Buffer& buffer : buffers_) {
        munmap(buffer.start, buffer.length);
    }
    close(fd_);
}

int V4l2Capture::isReadable(timeval* timeout) const
{
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd_, &readable);
    return select(fd_ + 1, &readable, nullptr, nullptr, timeout);
}

ssize_t V4l2Capture::read(char* destination, std::size_t size)
{
    v4l2_buffer newest{};
    newest.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    newest.memory = V4L2_MEMORY_MMAP;
    // Waits for a frame unless the device was opened with O_NONBLOCK, in which case an empty queue
    // fails with EAGAIN.
    if (control(fd_, VIDIOC_DQBUF, &newest) < 0) {
        return -1;
    }
    // Frames that queued up behind it are newer: hand the older buffer back and keep the newer.
    timeval now{0, 0};
    while (isReadable(&now) > 0) {
        // select may have changed the time-out, so it is set back to zero to keep the next check a
        // pure poll.
        now = {0, 0};
        v4l2_buffer next{};
        next.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        next.memory = V4L2_MEMORY_MMAP;
        // newest still holds a complete dequeued frame, so a failure here ends the search and that
        // frame is used.
        if (control(fd_, VIDIOC_DQBUF, &next) < 0) {
            break;
        }
        control(fd_, VIDIOC_QBUF, &newest);
        // With frames A, B and C waiting, A is swapped for B and B for C, and only C gets copied.
        newest = next;
    }
    const Buffer& mapped = buffers_.at(newest.index);
    // Bounded by the caller's room, the bytes the driver filled and the mapping. With size 1000
    // and a frame of 5000 bytes, the first 1000 are copied and the rest is lost.
    const std::size_t bytes = std::min<std::size_t>({size, newest.bytesused, mapped.length});
    std::memcpy(destination, mapped.start, bytes);
    // Queued only after the copy, because the driver may overwrite the buffer as soon as it has it
    // back.
    if (control(fd_, VIDIOC_QBUF, &newest) < 0) {
        return -1;
    }
    return static_cast<ssize_t>(bytes);
}
