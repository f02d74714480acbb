#pragma once

#include <sys/types.h>
#include <chrono>
#include <string>
#include <vector>

// The real rangeswitch program, run with extra environment and its output captured in files.
class RangeswitchProcess {
public:
    RangeswitchProcess(const std::string& output_stem, const std::vector<std::string>& environment);
    ~RangeswitchProcess();

    // True once standard output holds a line containing text.
    bool waitForOutput(const std::string& text, std::chrono::milliseconds limit) const;
    void interrupt() const;
    // The exit status, or -1 when the program was still running after limit (it is then killed).
    int waitForExit(std::chrono::milliseconds limit);

    std::vector<std::string> outputLines() const;
    std::vector<std::string> errorLines() const;

private:
    std::string out_path_;
    std::string err_path_;
    pid_t pid_ = -1;
};

std::vector<std::string> readLines(const std::string& path);
