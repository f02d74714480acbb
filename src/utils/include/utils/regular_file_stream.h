#pragma once
// Input streams over a file that openRegularFile accepts: the files dsp_server is given by name, read
// like a file stream, but never blocking in the open and never reading a FIFO or a device.

#include <istream>
#include <streambuf>
#include <string>
#include <vector>

class RegularFileBuffer : public std::streambuf {
public:
    RegularFileBuffer() = default;
    ~RegularFileBuffer() override;
    RegularFileBuffer(const RegularFileBuffer&) = delete;
    RegularFileBuffer& operator=(const RegularFileBuffer&) = delete;

    // Only a regular file opens.
    bool open(const std::string& path);
    bool isOpen() const { return fd_ >= 0; }
    void close();

protected:
    // A failed read throws, which the stream turns into badbit as a file stream's read error.
    int_type underflow() override;

    int fd() const { return fd_; }
    // File offset of the byte after the buffered ones: reads are positioned, so that a buffer over it
    // may read large pieces side by side.
    long long position = 0;

private:
    int fd_ = -1;
    std::vector<char> buffer;
};

template <typename Buffer>
class BasicRegularFileStream : public std::istream {
public:
    BasicRegularFileStream() : std::istream(&file) {}

    // Opens path for reading and clears the stream's state; sets failbit when it cannot.
    void open(const std::string& path)
    {
        if (file.open(path)) {
            clear();
        } else {
            setstate(std::ios::failbit);
        }
    }
    bool is_open() const { return file.isOpen(); }
    void close() { file.close(); }

private:
    Buffer file;
};

using RegularFileStream = BasicRegularFileStream<RegularFileBuffer>;
