#include "operator_signals.h"

#include "default_action.h"

#include "cascade/cascade_control.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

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

}  // namespace

OperatorSignals::OperatorSignals()
{
    std::puts("Compatible with TI AWR2243P - ES 1.1 chips");
    const sigset_t set = operatorSignalSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    actions_.emplace();
    thread_ = std::thread(&OperatorSignals::serve, this);
}

OperatorSignals::~OperatorSignals()
{
    finished_ = true;
    // Any of the waited-for signals wakes the thread; a continue is harmless to a running process.
    pthread_kill(thread_.native_handle(), SIGCONT);
    thread_.join();
    actions_.reset();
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
            // Even while a Ctrl-Z's stop still waits for the frames' start to end: the run ends, unsuspended.
            actions_->cancelSuspension();
            cascadeRequestStop();
            break;
        case SIGQUIT:
            cascadeRequestStop();
            // At once: exit's destructors would pull the cascade's state from under the main thread.
            std::fflush(nullptr);
            _exit(EXIT_SUCCESS);
        case SIGTSTP:
            actions_->stopAndSuspend();
            break;
        case SIGCONT:
            actions_->restart();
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
