#pragma once
// Runs a program in a given working directory and returns its exit code and its standard output
// and standard error, interleaved.

#include <string>
#include <vector>

struct ProcessResult {
    int exit_code;
    std::string output;
};

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& working_directory);
