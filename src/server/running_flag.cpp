#include "running_flag.h"

#include <csignal>
#include <cstring>

#include <unistd.h>

std::atomic<bool> running{true};

void handleSigint(int)
{
    static const char message[] = "Ctrl-C detected .. exiting\n";
    const ssize_t written = write(STDOUT_FILENO, message, sizeof(message) - 1);
    (void)written;
    running.store(false);
}

void installSigintHandler()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = handleSigint;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigaction(SIGINT, &action, nullptr);
}
