#pragma once
// Child processes of the tests: started in a working directory of their own with standard output
// and standard error on one descriptor, or run to their end with that output collected.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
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

// How long a child may run and how much memory it may hold: a hang or an endless read then fails
// the test instead of stalling the suite or exhausting the machine's memory. The defaults bound
// nothing.
struct ChildLimits {
    std::chrono::milliseconds deadline = std::chrono::hours(24);
    std::size_t resident_bytes = SIZE_MAX;
};

// Runs program to its end and returns its exit code and its standard output and standard error,
// interleaved. A child that outlives the deadline or passes the resident memory of limits is killed
// (exit code 137), and a last line of the output says which limit it passed.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& working_directory, const ChildLimits& limits = {});

// Runs body in a forked child of this test program, under the same limits as runProcess; the exit code
// is 0 when body returned. For a call that could block or read for ever, so that it fails the test
// instead of holding up the suite.
ProcessResult runInChild(const std::function<void()>& body, const ChildLimits& limits);
