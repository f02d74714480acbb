/*
 * Serves bulk reads of a stream buffer straight into the caller's memory. xsgetn first drains the
 * get area, then fetches the rest with pread from position, the file offset just past the buffered
 * bytes, and advances position by what arrived. Large remainders are split among threads, which
 * works because pread takes its own offset and leaves the descriptor's alone.
 */
#include "gpu/raw_frame_stream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

namespace {

// Reads from this size on are split; a piece is at least this large.
constexpr std::streamsize kSplitBytes = std::streamsize{2} << 20;
constexpr unsigned int kMaxReaders = 8;

// Reads n bytes at offset unless the file ends or fails first; returns the bytes read.
std::streamsize readAt(int fd, char* s, std::streamsize n, long long offset)
{
    std::streamsize done = 0;
    while (done < n) {
        const ssize_t got = pread(fd, s + done, static_cast<std::size_t>(n - done), static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        done += got;
    }
    return done;
}

}  // namespace

std::streamsize RawFrameBuffer::xsgetn(char* s, std::streamsize n)
{
    const std::streamsize buffered = std::min<std::streamsize>(n, egptr() - gptr());
    if (buffered > 0) {
        std::memcpy(s, gptr(), static_cast<std::size_t>(buffered));
        gbump(static_cast<int>(buffered));
    }
    // Without a descriptor the buffered bytes are all there is to give.
    if (buffered == n || fd() < 0) {
        return buffered;
    }
    const std::streamsize rest = n - buffered;
    const std::streamsize got =
        rest >= kSplitBytes ? readSideBySide(s + buffered, rest) : readAt(fd(), s + buffered, rest, position);
    position += got;
    return buffered + got;
}

std::streamsize RawFrameBuffer::readSideBySide(char* s, std::streamsize n)
{
    // 5 MiB gives two readers and 100 MiB gives eight, if the machine has that many threads.
    // hardware_concurrency may return 0, hence the inner max.
    const unsigned int readers = static_cast<unsigned int>(std::clamp<std::streamsize>(
        n / kSplitBytes, 1, std::min(kMaxReaders, std::max(1u, std::thread::hardware_concurrency()))));
    const std::streamsize piece = (n + readers - 1) / readers;
    std::vector<std::streamsize> got(readers, 0);
    std::vector<std::thread> threads;
    threads.reserve(readers - 1);
    auto readPiece = [&](unsigned int k) {
        const std::streamsize first = piece * k;
        const std::streamsize size = std::min(piece, n - first);
        // Each thread writes its own slot and its own range of s; position stays unchanged until
        // all have joined.
        got[k] = readAt(fd(), s + first, size, position + first);
    };
    for (unsigned int k = 1; k < readers; ++k) {
        threads.emplace_back(readPiece, k);
    }
    readPiece(0);
    for (std::thread& t : threads) {
        t.join();
    }
    std::streamsize total = 0;
    // Only an unbroken run from the start counts: after a short piece, bytes read by later pieces
    // lie beyond a gap and are left out.
    for (unsigned int k = 0; k < readers; ++k) {
        total += got[k];
        if (got[k] < std::min(piece, n - piece * k)) {
            break;
        }
    }
    return total;
}
