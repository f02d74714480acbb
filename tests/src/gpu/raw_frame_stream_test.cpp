#include "gpu/raw_frame_stream.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(i * 31 + i / 65521);
    }
    return bytes;
}

// A frame-sized read is split over several readers; the stream must still hand out the file's
// bytes in order, after a peek and a small read have filled its buffer, and stop at the end.
TEST(RawFrameStream, LargeReadsGiveTheFileInOrderAndStopAtItsEnd)
{
    TempDir dir;
    const std::size_t size = (std::size_t{5} << 20) + 13;
    const std::string bytes = pattern(size);
    const std::string path = dir.write("rec.raw", bytes);

    struct Case {
        const char* name;
        std::size_t head;   // read before the large read
        std::size_t large;  // asked for in one read
    };
    const Case cases[] = {
        {"large read from the start", 0, std::size_t{4} << 20},
        {"after a small read", 100, std::size_t{4} << 20},
        {"up to exactly the end", 7, size - 7},
        {"past the end", 70000, size},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawFrameStream stream;
        stream.open(path);
        ASSERT_TRUE(stream.is_open());
        ASSERT_EQ(stream.peek(), static_cast<unsigned char>(bytes[0]));
        std::string head(c.head, '\0');
        stream.read(head.data(), static_cast<std::streamsize>(c.head));
        EXPECT_EQ(head, bytes.substr(0, c.head));
        std::string large(c.large, '\0');
        stream.read(large.data(), static_cast<std::streamsize>(c.large));
        const std::size_t expected = std::min(c.large, size - c.head);
        ASSERT_EQ(static_cast<std::size_t>(stream.gcount()), expected);
        EXPECT_TRUE(large.compare(0, expected, bytes, c.head, expected) == 0);
        EXPECT_EQ(stream.eof(), c.head + c.large > size);
    }
}

// A directory and a device open for reading but hold no frames to read at positions: they fail
// like a missing file rather than look like an empty recording.
TEST(RawFrameStream, AnythingButARegularFileFailsAndReadsNothing)
{
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "folder.raw");
    for (const std::string& path : {dir.file("absent.raw"), dir.file("folder.raw"), std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        RawFrameStream stream;
        stream.open(path);
        EXPECT_FALSE(stream.is_open());
        EXPECT_TRUE(stream.fail());
        stream.clear();
        EXPECT_EQ(stream.peek(), std::char_traits<char>::eof());
    }
}

}  // namespace
