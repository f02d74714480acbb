#pragma once
// Files that the programs are given by name, on their command line or in a setting, are opened without
// waiting and kept only when they are regular files: the open of a FIFO waits for its other end, that
// of a serial line for its carrier, a device such as /dev/zero reads without end and a directory reads
// nothing. A device is not opened at all (opening one can have effects of its own), and the check is
// made again on the descriptor that is then used.

#include <fcntl.h>

#include <cstdio>
#include <string>

// openRegularFile's result for a path that is a FIFO, a device, a socket or a directory.
constexpr int kNotARegularFile = -2;

// A close-on-exec descriptor of the regular file at path (symbolic links followed), opened with flags
// (O_RDONLY, or O_WRONLY with O_CREAT and O_TRUNC, which create it for everyone to read and write, less
// the umask); its reads and writes block as usual. -1 when it does not open (errno says why),
// kNotARegularFile when it is no regular file.
int openRegularFile(const std::string& path, int flags = O_RDONLY);

// "<path> is not a regular file", the line that names a file refused as kNotARegularFile.
std::string notARegularFileMessage(const std::string& path);

// openRegularFile as a C stream, for reading (mode "r") or writing (mode "w", created or truncated), for
// the front end, which prints its messages on standard output: nullptr when it does not open, after
// printing notARegularFileMessage there when it is no regular file.
std::FILE* openRegularStream(const std::string& path, const char* mode);
