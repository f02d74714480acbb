#pragma once
// Child processes of the tests: started in a working directory of their own with standard output
// and standard error on one descriptor, or run to their end with that output collected.

#include <sys/types.h>

#include <string>
#include <vector>

struct ProcessResult {
    int exit_code;
    std::string output;
};

// Starts program with args in working_directory, its standard output and error on output_fd;
// -1 when it cannot fork. The child ends with 127 when it cannot change directory or execute.
pid_t startProcess(const std::string& program, const std::vector<std::string>& args,
                   const std::string& working_directory, int output_fd);

// A wait status as an exit code: the child's own, or 128 + the signal that ended it.
int exitCodeOf(int wait_status);

// Runs program to its end and returns its exit code and its standard output and standard error,
// interleaved.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& working_directory);
