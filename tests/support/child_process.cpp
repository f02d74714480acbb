#include "child_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iostream>

pid_t startProcess(const std::string& program, const std::vector<std::string>& args,
                   const std::string& working_directory, int output_fd)
{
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
        _exit(127);
    }
    return pid;
}

int exitCodeOf(int wait_status)
{
    return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& working_directory)
{
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) {
        return {-1, "pipe failed"};
    }
    const pid_t pid = startProcess(program, args, working_directory, pipe_fds[1]);
    close(pipe_fds[1]);
    if (pid < 0) {
        close(pipe_fds[0]);
        return {-1, "fork failed"};
    }
    std::string output;
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipe_fds[0], buffer, sizeof(buffer))) > 0) {
        output.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipe_fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return {exitCodeOf(status), output};
}

namespace {

// What the child may map beyond what it has at the fork: plenty for any body that reads a bounded amount.
constexpr rlim_t kChildMemoryHeadroom = rlim_t{1} << 30;

void limitAddedMemory()
{
    std::size_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + kChildMemoryHeadroom;
    const rlimit memory{limit, limit};
    setrlimit(RLIMIT_AS, &memory);
}

}  // namespace

ProcessResult runInChild(const std::function<void()>& body, std::chrono::milliseconds deadline)
{
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) {
        return {-1, "pipe failed"};
    }
    std::fflush(stdout);
    std::cout.flush();
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipe_fds[0]);
        if (dup2(pipe_fds[1], STDOUT_FILENO) < 0 || dup2(pipe_fds[1], STDERR_FILENO) < 0) {
            _exit(127);
        }
        close(pipe_fds[1]);
        limitAddedMemory();
        body();
        std::fflush(stdout);
        std::cout.flush();
        _exit(0);
    }
    close(pipe_fds[1]);
    if (pid < 0) {
        close(pipe_fds[0]);
        return {-1, "fork failed"};
    }
    std::string output;
    const auto end = std::chrono::steady_clock::now() + deadline;
    bool ended = false;
    while (!ended) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        pollfd readable{pipe_fds[0], POLLIN, 0};
        const int ready = poll(&readable, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            break;
        }
        char buffer[4096];
        const ssize_t n = read(pipe_fds[0], buffer, sizeof(buffer));
        ended = n <= 0;
        if (n > 0) {
            output.append(buffer, static_cast<std::size_t>(n));
        }
    }
    close(pipe_fds[0]);
    if (!ended) {
        kill(pid, SIGKILL);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return {ended ? exitCodeOf(status) : -1, output};
}
