#pragma once
// A fresh temporary directory, made the working directory for the fixture's lifetime: the
// processor writes "log/" and its CSV files relative to it.

#include <filesystem>

#include "temp_dir.h"

class ScratchDirectory {
public:
    ScratchDirectory() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(dir_.path()); }
    ~ScratchDirectory() { std::filesystem::current_path(previous_); }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& path() const { return dir_.path(); }

private:
    std::filesystem::path previous_;
    TempDir dir_;
};
