#include "utils/regular_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

int closeKeepingErrno(int fd)
{
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
}

}  // namespace

int openRegularFile(const std::string& path, int flags)
{
    struct stat status {};
    if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        return kNotARegularFile;
    }
    // The entry may have been replaced since: O_NONBLOCK keeps the open of a FIFO or a serial line from
    // waiting, O_NOCTTY a terminal from becoming the process's, and the descriptor itself is checked.
    const int fd = open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        // A FIFO without a reader refuses a writer so, and a socket or a device without a driver anyone.
        return errno == ENXIO ? kNotARegularFile : -1;
    }
    if (fstat(fd, &status) != 0) {
        return closeKeepingErrno(fd);
    }
    if (!S_ISREG(status.st_mode)) {
        close(fd);
        return kNotARegularFile;
    }
    // For a regular file the flag changes nothing; cleared all the same, so that it is read like any other.
    const int fileFlags = fcntl(fd, F_GETFL);
    if (fileFlags < 0 || fcntl(fd, F_SETFL, fileFlags & ~O_NONBLOCK) != 0) {
        return closeKeepingErrno(fd);
    }
    return fd;
}

std::string notARegularFileMessage(const std::string& path)
{
    return path + " is not a regular file";
}

std::FILE* openRegularStream(const std::string& path, const char* mode)
{
    const bool writing = mode[0] == 'w';
    const int fd = openRegularFile(path, writing ? O_WRONLY | O_CREAT | O_TRUNC : O_RDONLY);
    if (fd == kNotARegularFile) {
        std::printf("%s\n", notARegularFileMessage(path).c_str());
    }
    if (fd < 0) {
        return nullptr;
    }
    std::FILE* stream = fdopen(fd, mode);
    if (stream == nullptr) {
        closeKeepingErrno(fd);
    }
    return stream;
}
