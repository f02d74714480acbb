#pragma once
// An input stream over a raw recording whose large reads (a whole frame) run as several positioned
// reads side by side: one thread copying from the page cache moves a fraction of what the memory
// bus can. Small reads and peeks go through a buffer as in any file stream.

#include <istream>
#include <streambuf>
#include <string>
#include <vector>

class RawFrameBuffer : public std::streambuf {
public:
    RawFrameBuffer() = default;
    ~RawFrameBuffer() override;
    RawFrameBuffer(const RawFrameBuffer&) = delete;
    RawFrameBuffer& operator=(const RawFrameBuffer&) = delete;

    // Only a regular file opens.
    bool open(const std::string& path);
    bool isOpen() const { return fd >= 0; }
    void close();

protected:
    int_type underflow() override;
    std::streamsize xsgetn(char* s, std::streamsize n) override;

private:
    // Reads [position, position + n) of the file into s; returns the bytes read before the first
    // short or failed piece.
    std::streamsize readSideBySide(char* s, std::streamsize n);

    int fd = -1;
    long long position = 0;  // file offset of the byte after the buffered ones
    std::vector<char> buffer;
};

class RawFrameStream : public std::istream {
public:
    RawFrameStream() : std::istream(&file) {}

    // Opens path for reading and clears the stream's state; sets failbit when it cannot.
    void open(const std::string& path);
    bool is_open() const { return file.isOpen(); }
    void close() { file.close(); }

private:
    RawFrameBuffer file;
};
