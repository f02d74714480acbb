/*
 * Forks a child whose two output streams share one pipe, collects the pipe to its end and only
 * then asks for the exit status.
 */
#include "run_process.h"

#include <sys/wait.h>
#include <unistd.h>

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& working_directory)
{
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) {
        return {-1, "pipe failed"};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipe_fds[0]);
        dup2(pipe_fds[1], STDOUT_FILENO);
        dup2(pipe_fds[1], STDERR_FILENO);
        close(pipe_fds[1]);
        if (chdir(working_directory.c_str()) != 0) {
            _exit(127);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // While the parent kept this end open, read would never report end of file.
    close(pipe_fds[1]);
    std::string output;
    char buffer[4096];
    ssize_t n;
    // Waiting first could hang: a child that fills the pipe blocks until someone reads.
    while ((n = read(pipe_fds[0], buffer, sizeof(buffer))) > 0) {
        output.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipe_fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // Death by signal 9 gives 137; 127 can also mean that chdir or execv failed.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), output};
}
