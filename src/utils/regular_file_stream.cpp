#include "utils/regular_file_stream.h"

#include "utils/regular_file.h"

#include <unistd.h>

#include <cerrno>
#include <ios>

RegularFileBuffer::~RegularFileBuffer()
{
    close();
}

bool RegularFileBuffer::open(const std::string& path)
{
    close();
    fd = openRegularFile(path);
    return fd >= 0;
}

void RegularFileBuffer::close()
{
    if (fd >= 0) {
        ::close(fd);
    }
    fd = -1;
    setg(nullptr, nullptr, nullptr);
}

RegularFileBuffer::int_type RegularFileBuffer::underflow()
{
    if (gptr() < egptr()) {
        return traits_type::to_int_type(*gptr());
    }
    if (fd < 0) {
        return traits_type::eof();
    }
    ssize_t got = 0;
    do {
        got = ::read(fd, buffer.data(), buffer.size());
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        throw std::ios_base::failure("read failed");
    }
    setg(buffer.data(), buffer.data(), buffer.data() + got);
    return got > 0 ? traits_type::to_int_type(buffer[0]) : traits_type::eof();
}

void RegularFileStream::open(const std::string& path)
{
    if (file.open(path)) {
        clear();
    } else {
        setstate(std::ios::failbit);
    }
}
