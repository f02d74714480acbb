#pragma once
// Child processes of the tests: started in a working directory of their own with standard output
// and standard error on one descriptor, or run to their end with that output collected.

#include <sys/types.h>

#include <chrono>
#include <functional>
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

// Runs body in a forked child and returns its standard output and standard error, interleaved. The
// child may add only a bounded amount of memory (an allocation past it aborts it) and is killed at the
// deadline, so that a body that would block or read for ever fails instead of holding up the tests.
// exit_code: 0 when body returned, 128 + the signal that ended the child, -1 when the deadline passed.
ProcessResult runInChild(const std::function<void()>& body, std::chrono::milliseconds deadline);
