/*
 * Supplies an input stream with bytes from a descriptor that openRegularFile accepted, up to 65536
 * at a time: underflow reads at position, advances it and points the get area at the piece, and
 * close resets descriptor, position and get area together.
 */
#include "utils/regular_file_stream.h"

#include "utils/regular_file.h"

#include <unistd.h>

#include <cerrno>
#include <ios>

namespace {

constexpr std::size_t kBufferBytes = 1 << 16;

}  // namespace

RegularFileBuffer::~RegularFileBuffer()
{
    close();
}

bool RegularFileBuffer::open(const std::string& path)
{
    close();
    const int fd = openRegularFile(path);
    // A refusal as kNotARegularFile is -2, so both failures are folded into -1 here.
    fd_ = fd >= 0 ? fd : -1;
    return isOpen();
}

void RegularFileBuffer::close()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = -1;
    position = 0;
    setg(nullptr, nullptr, nullptr);
}

RegularFileBuffer::int_type RegularFileBuffer::underflow()
{
    if (gptr() < egptr()) {
        return traits_type::to_int_type(*gptr());
    }
    if (fd_ < 0) {
        return traits_type::eof();
    }
    buffer.resize(kBufferBytes);
    ssize_t got = 0;
    do {
        // pread leaves the descriptor's own offset alone, so position alone decides where a
        // repeated read starts.
        got = pread(fd_, buffer.data(), buffer.size(), static_cast<off_t>(position));
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        throw std::ios_base::failure("read failed");
    }
    position += got;
    setg(buffer.data(), buffer.data(), buffer.data() + got);
    return got > 0 ? traits_type::to_int_type(buffer[0]) : traits_type::eof();
}
