#pragma once
// Names that an operator may give where a regular file belongs: a FIFO, whose open waits for a writer
// and whose reads wait for data; a device that reads without end; a directory.

#include "child_process.h"
#include "temp_dir.h"

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>

struct OddFileCase {
    const char* what;
    // Makes the file in the directory, where it has to be made, and returns its path.
    std::string (*make)(const TempDir& dir);
};

inline std::string fifoIn(const TempDir& dir)
{
    const std::string path = dir.file("fifo");
    if (mkfifo(path.c_str(), 0644) != 0) {
        throw std::runtime_error("mkfifo failed");
    }
    return path;
}

inline std::string endlessDevice(const TempDir&)
{
    return "/dev/zero";
}

inline std::string directoryIn(const TempDir& dir)
{
    std::filesystem::create_directory(dir.path() / "folder");
    return dir.file("folder");
}

inline const OddFileCase kOddFiles[] = {
    {"a FIFO without a writer", fifoIn},
    {"a device that reads without end", endlessDevice},
    {"a directory", directoryIn},
};

// A call that returns at all returns within milliseconds and holds a few megabytes: these only end one
// that blocks or reads for ever.
inline const ChildLimits kHangLimits{std::chrono::seconds(20), std::size_t{1} << 30};
