/*
 * Runs a program or a function in a forked child, with standard output and standard error joined
 * on one pipe. Both ways end in the same collecting loop, which reads the pipe to its end, checks
 * the time and memory limits as it goes, and only then reaps the child. The exit code and the
 * collected text come back together.
 */
#include "child_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iostream>

pid_t startProcess(const std::string& program, const std::vector<std::string>& args,
                   const std::string& working_directory, int output_fd)
{
    // Built before the fork, so the child has nothing to allocate between fork and exec. The
    // pointers borrow from program and args, and execv needs the null entry at the end.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (dup2(output_fd, STDOUT_FILENO) < 0 || dup2(output_fd, STDERR_FILENO) < 0 ||
            chdir(working_directory.c_str()) != 0) {
            _exit(127);
        }
        close(output_fd);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails. _exit leaves the exit handlers and buffered output copied
        // from the parent alone.
        _exit(127);
    }
    return pid;
}

int exitCodeOf(int wait_status)
{
    return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

namespace {

std::size_t residentBytes(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            // The figure is in kB: "VmRSS:   2048 kB" gives 2048 * 1024 = 2097152 bytes.
            return std::stoul(line.substr(6)) * 1024;
        }
    }
    // No status file, or one without this line, as for a child that has already ended, counts as
    // holding nothing.
    return 0;
}

// Why the child must be stopped now, or an empty text.
std::string limitPassed(pid_t pid, std::chrono::steady_clock::time_point deadline, const ChildLimits& limits)
{
    if (std::chrono::steady_clock::now() > deadline) {
        return "ran longer than " + std::to_string(limits.deadline.count()) + " ms";
    }
    const std::size_t resident = residentBytes(pid);
    if (resident > limits.resident_bytes) {
        return "held " + std::to_string(resident) + " bytes, more than " + std::to_string(limits.resident_bytes);
    }
    return {};
}

// Reads the child's output to its end, and kills the child when it passes a limit; its exit code and
// output.
ProcessResult collect(pid_t pid, int output_fd, const ChildLimits& limits)
{
    const auto deadline = std::chrono::steady_clock::now() + limits.deadline;
    std::string output;
    std::string killed;
    char buffer[4096];
    for (;;) {
        pollfd readable{output_fd, POLLIN, 0};
        // The 20 ms time-out lets the limits be checked even while the child prints nothing.
        const int ready = poll(&readable, 1, 20);
        if (ready > 0) {
            const ssize_t n = read(output_fd, buffer, sizeof(buffer));
            // Zero means that every write end of the pipe is closed, which is the normal way out
            // of the loop.
            if (n <= 0) {
                break;
            }
            output.append(buffer, static_cast<std::size_t>(n));
        } else if (ready < 0 && errno != EINTR) {
            break;
        }
        if (killed.empty()) {
            killed = limitPassed(pid, deadline, limits);
            if (!killed.empty()) {
                // The child is not reaped until after the loop, so pid still names it here.
                // Reading goes on after the kill to keep what was already written.
                kill(pid, SIGKILL);
            }
        }
    }
    close(output_fd);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!killed.empty()) {
        output += "\n[killed: it " + killed + "]\n";
    }
    return {exitCodeOf(status), output};
}

}  // namespace

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& working_directory, const ChildLimits& limits)
{
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) {
        return {-1, "pipe failed"};
    }
    const pid_t pid = startProcess(program, args, working_directory, pipe_fds[1]);
    // The parent must drop its own write end, or the read in collect would never see the end of
    // the output.
    close(pipe_fds[1]);
    if (pid < 0) {
        close(pipe_fds[0]);
        return {-1, "fork failed"};
    }
    return collect(pid, pipe_fds[0], limits);
}

ProcessResult runInChild(const std::function<void()>& body, const ChildLimits& limits)
{
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) {
        return {-1, "pipe failed"};
    }
    // Nothing buffered before the fork is written twice.
    std::fflush(stdout);
    std::cout.flush();
    const pid_t pid = fork();
    if (pid == 0) {
        if (dup2(pipe_fds[1], STDOUT_FILENO) < 0 || dup2(pipe_fds[1], STDERR_FILENO) < 0) {
            _exit(127);
        }
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        body();
        // _exit does not flush, so output of body still buffered would be lost without these two
        // calls.
        std::fflush(stdout);
        std::cout.flush();
        _exit(0);
    }
    close(pipe_fds[1]);
    if (pid < 0) {
        close(pipe_fds[0]);
        return {-1, "fork failed"};
    }
    return collect(pid, pipe_fds[0], limits);
}
