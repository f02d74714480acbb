/*
 * Spawns a shell for one command line and blocks until that child has ended.
 */
#include "shell_command.h"

#include <spawn.h>
#include <sys/wait.h>
#include <cerrno>

extern char** environ;

int runShellCommand(const std::string& command)
{
    char shell[] = "/bin/sh";
    char dash_c[] = "-c";
    std::string command_copy = command;
    char* argv[] = {shell, dash_c, &command_copy[0], nullptr};

    pid_t pid;
    if (posix_spawn(&pid, shell, nullptr, nullptr, argv, environ) != 0)
        return -1;

    int status;
    // A signal can interrupt the wait with EINTR; waiting again still collects the child's status.
    while (waitpid(pid, &status, 0) == -1) {
        if (errno != EINTR)
            return -1;
    }
    return status;
}
