#include "operator_signals.h"

#include "cascade/cascade_control.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#include <csignal>
#include <ctime>

#include <algorithm>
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

// The hints only over a radar that streams again.
void continueStreaming()
{
    if (cascadeOperatorStartStreaming() != 0) {
        std::puts("ERROR: Restarting streaming failed");
        return;
    }
    cascadePrintOperatorHints();
}

// A stop signal discards a pending continue: with one pending, or a Ctrl-C, the process stays running and
// the next wait takes them.
bool continueOrInterruptPending()
{
    sigset_t pending;
    sigpending(&pending);
    return sigismember(&pending, SIGCONT) == 1 || sigismember(&pending, SIGINT) == 1;
}

// Frames that started during the delay, as the configuration ended, are stopped too; none starts again
// before the process has been continued.
void suspend()
{
    cascadeOperatorStopStreaming([] {
        if (continueOrInterruptPending()) {
            return;
        }
        raiseWithDefaultAction(SIGTSTP);
        // Running again: the continue that woke the process is pending and restarts streaming.
        setBlocked(SIGTSTP, true);
    });
}

timespec timeUntil(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::max(deadline - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration{});
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
    return {static_cast<time_t>(seconds.count()),
            static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds).count())};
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
    // Set from a Ctrl-Z until its delay ends and the process suspends.
    bool suspending = false;
    std::chrono::steady_clock::time_point suspendAt;
    while (true) {
        siginfo_t info;
        int signal;
        if (suspending) {
            const timespec timeout = timeUntil(suspendAt);
            signal = sigtimedwait(&set, &info, &timeout);
        } else {
            signal = sigwaitinfo(&set, &info);
        }
        if (finished_) {
            return;
        }
        if (signal < 0 && errno == EAGAIN) {
            suspending = false;
            suspend();
            continue;
        }
        switch (signal) {
        case SIGINT:
            // During the delay: no suspension, the run ends.
            suspending = false;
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
            // A second Ctrl-Z during the delay changes nothing: one suspension follows.
            if (!suspending) {
                cascadeOperatorStopStreaming();
                suspending = true;
                suspendAt = std::chrono::steady_clock::now() + kSuspendDelay;
            }
            break;
        case SIGCONT:
            // During the delay: the process stays running and streams again.
            suspending = false;
            continueStreaming();
            break;
        default:
            if (errno != EINTR) {
                std::perror("frontend_server: waiting for the operator's signals");
                return;
            }
            break;
        }
    }
}
