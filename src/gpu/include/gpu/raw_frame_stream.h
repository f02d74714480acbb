#pragma once
// An input stream over a raw recording whose large reads (a whole frame) run as several positioned
// reads side by side: one thread copying from the page cache moves a fraction of what the memory
// bus can. Small reads and peeks go through the buffer of any regular file's stream.

#include "utils/regular_file_stream.h"

#include <streambuf>

class RawFrameBuffer : public RegularFileBuffer {
protected:
    std::streamsize xsgetn(char* s, std::streamsize n) override;

private:
    // Reads [position, position + n) of the file into s; returns the bytes read before the first
    // short or failed piece.
    std::streamsize readSideBySide(char* s, std::streamsize n);
};

using RawFrameStream = BasicRegularFileStream<RawFrameBuffer>;
