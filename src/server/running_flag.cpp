/*
 * Holds the process-wide run flag together with the signal handler that clears it and a wait that
 * ends early once it is cleared.
 */
#include "server/running_flag.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <thread>

#include <unistd.h>

std::atomic<bool> running{true};

// Restricted to write() and an atomic store: a stream or logger call could deadlock if the signal
// interrupted a thread holding its lock.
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
    // SA_NODEFER keeps SIGINT unblocked while the handler runs, so a second one takes the default
    // action even then.
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigaction(SIGINT, &action, nullptr);
}

void waitWhileRunning(std::chrono::milliseconds duration)
{
    // The handler may run on any thread and can only store the flag, so the wait polls it.
    constexpr std::chrono::milliseconds kSlice{5};
    const auto end = std::chrono::steady_clock::now() + duration;
    while (running.load()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) {
            return;
        }
        // The last slice is cut to the time left: a wait of 12 ms sleeps about 5, 5 and 2 ms.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kSlice, end - now));
    }
}
