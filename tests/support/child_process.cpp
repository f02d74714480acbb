#include "child_process.h"

#include <sys/wait.h>
#include <unistd.h>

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
