#pragma once
// A sequential input stream over a file that openRegularFile accepts: the text files dsp_server is
// given by name, read line by line like a file stream, but never blocking in the open and never
// reading a FIFO or a device.

#include <array>
#include <istream>
#include <streambuf>
#include <string>

class RegularFileBuffer : public std::streambuf {
public:
    RegularFileBuffer() = default;
    ~RegularFileBuffer() override;
    RegularFileBuffer(const RegularFileBuffer&) = delete;
    RegularFileBuffer& operator=(const RegularFileBuffer&) = delete;

    // Only a regular file opens.
    bool open(const std::string& path);
    bool isOpen() const { return fd >= 0; }
    void close();

protected:
    // A failed read throws, which the stream turns into badbit as a file stream's read error.
    int_type underflow() override;

private:
    int fd = -1;
    std::array<char, 4096> buffer{};
};

class RegularFileStream : public std::istream {
public:
    RegularFileStream() : std::istream(&file) {}

    // Opens path for reading and clears the stream's state; sets failbit when it cannot.
    void open(const std::string& path);
    bool is_open() const { return file.isOpen(); }
    void close() { file.close(); }

private:
    RegularFileBuffer file;
};
