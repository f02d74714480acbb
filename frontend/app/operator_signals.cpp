#include "operator_signals.h"

#include <cascade_control.h>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#include <csignal>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

// Between the stop of streaming and the suspension, as the operator is used to.
constexpr auto kSuspendDelay = std::chrono::milliseconds(1000);

sigset_t operatorSignalSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGQUIT);
    sigaddset(&set, SIGTSTP);
    sigaddset(&set, SIGCONT);
    return set;
}

void setBlocked(int signal, bool blocked)
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    pthread_sigmask(blocked ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

// Delivers the signal to this thread with its default action.
void raiseWithDefaultAction(int signal)
{
    std::signal(signal, SIG_DFL);
    setBlocked(signal, false);
    raise(signal);
}

void printHints()
{
    std::printf("\nctrl+z to stop capturing");
    std::printf("\nctrl+c to shutdown");
    std::printf("\nctrl+\\ to force kill");
    std::printf("\n");
}

}  // namespace

OperatorSignals::OperatorSignals()
{
    std::puts("Compatible with TI AWR2243P - ES 1.1 chips");
    const sigset_t set = operatorSignalSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    thread_ = std::thread(&OperatorSignals::serve, this);
}

OperatorSignals::~OperatorSignals()
{
    finished_ = true;
    // Any of the waited-for signals wakes the thread; a continue is harmless to a running process.
    pthread_kill(thread_.native_handle(), SIGCONT);
    thread_.join();
    const sigset_t set = operatorSignalSet();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void OperatorSignals::serve()
{
    const sigset_t set = operatorSignalSet();
    bool stopRequested = false;
    while (true) {
        siginfo_t info;
        const int signal = sigwaitinfo(&set, &info);
        if (finished_) {
            return;
        }
        switch (signal) {
        case SIGINT:
            if (stopRequested) {
                raiseWithDefaultAction(SIGINT);
            }
            stopRequested = true;
            cascadeRequestStop();
            break;
        case SIGQUIT:
            cascadeRequestStop();
            // At once: exit's destructors would pull the cascade's state from under the main thread.
            std::fflush(nullptr);
            _exit(EXIT_SUCCESS);
        case SIGTSTP:
            cascadeOperatorStopStreaming();
            std::fflush(stdout);
            std::this_thread::sleep_for(kSuspendDelay);
            raiseWithDefaultAction(SIGTSTP);
            // Running again: the continue that woke the process is pending and restarts streaming.
            setBlocked(SIGTSTP, true);
            break;
        case SIGCONT:
            cascadeOperatorStartStreaming();
            printHints();
            break;
        default:
            if (errno != EINTR) {
                std::perror("frontend_server: waiting for the operator's signals");
                return;
            }
            break;
        }
        std::fflush(stdout);
    }
}
