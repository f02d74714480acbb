/*
 * Turns four blocked signals into ordinary reads on one thread, which sleeps in poll on a signalfd
 * and an eventfd. Signals go from serve through takeSignals to act, which ends the run or passes a
 * wish to the actions thread. In the other direction the actions thread sets asked_ under mutex_,
 * writes the eventfd and waits on answered_ for the decision. finished_ releases that wait, so it
 * is set by the destructor and also when serve leaves its loop on an error.
 */
#include "operator_signals.h"

#include "default_action.h"

#include "cascade/cascade_control.h"

#include <Poco/Exception.h>

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace {

// The blocking, the signalfd and the unblocking all use this one set, so they stay in step; a
// signal added here also needs a case in act.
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

// Suspends the process; returns once it has been continued, with SIGTSTP left
// to the signalfd again.
void suspendProcess()
{
    raiseWithDefaultAction(SIGTSTP);
    // A signalfd yields only signals that stay blocked. Were SIGTSTP left open here, the next
    // Ctrl-Z would stop the process at once, without stopping the frames first.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// An eventfd takes exactly eight bytes and adds them to its counter, so several wake-ups before a
// read merge into one.
void wakeUp(int eventFd)
{
    const std::uint64_t one = 1;
    if (write(eventFd, &one, sizeof one) != static_cast<ssize_t>(sizeof one)) {
        std::perror("frontend_server: waking the operator's signal thread");
    }
}

}  // namespace

OperatorSignals::OperatorSignals(TakenHook taken) : taken_(std::move(taken))
{
    std::puts("Compatible with TI AWR2243P - ES 1.1 chips");
    const sigset_t set = operatorSignalSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // The destructor does not run when the constructor throws, so the signals are unblocked here.
    const auto refuse = [&set](const char* what, int error) {
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        throw Poco::SystemException(std::string("cannot take the operator's signals: ") + what, error);
    };
    signalFd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (signalFd_ < 0) {
        refuse("signalfd", errno);
    }
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) {
        // Saved first, because close may overwrite errno.
        const int error = errno;
        close(signalFd_);
        refuse("eventfd", error);
    }
    // Built before the signal thread, which uses actions_ without checking that it is there.
    actions_.emplace([this] { suspendUnlessCalledOff(); });
    thread_ = std::thread(&OperatorSignals::serve, this);
}

OperatorSignals::~OperatorSignals()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        finished_ = true;
    }
    answered_.notify_all();
    wakeUp(wakeFd_);
    // The signal thread goes first, since it calls into actions_. The descriptors close only after
    // both threads are gone, because the actions thread may still write wakeFd_.
    thread_.join();
    actions_.reset();
    close(signalFd_);
    close(wakeFd_);
    const sigset_t set = operatorSignalSet();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void OperatorSignals::serve()
{
    pollfd fds[2] = {{signalFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    while (true) {
        if (poll(fds, 2, -1) < 0 && errno != EINTR) {
            std::perror("frontend_server: waiting for the operator's signals");
            break;
        }
        // The read resets the counter. EAGAIN is the normal case when a signal, not a wake-up,
        // ended the poll.
        std::uint64_t wakes;
        if (read(wakeFd_, &wakes, sizeof wakes) < 0 && errno != EAGAIN && errno != EINTR) {
            std::perror("frontend_server: reading the operator's signal thread's wake-ups");
            break;
        }
        bool asked;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (finished_) {
                break;
            }
            // Copied before the signals are taken. A question that arrives during takeSignals has
            // also written the eventfd, so the next round answers it after taking the signals
            // afresh.
            asked = asked_;
        }
        takeSignals();
        if (asked) {
            decideSuspension();
        }
    }
    // No question waits for an answer that will not come.
    {
        std::lock_guard<std::mutex> lock(mutex_);
        finished_ = true;
    }
    answered_.notify_all();
}

void OperatorSignals::takeSignals()
{
    while (true) {
        signalfd_siginfo info;
        const ssize_t n = read(signalFd_, &info, sizeof info);
        if (n == static_cast<ssize_t>(sizeof info)) {
            const int signal = static_cast<int>(info.ssi_signo);
            if (taken_) {
                taken_(signal);
            }
            act(signal);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            if (n < 0 && errno != EAGAIN) {
                std::perror("frontend_server: taking the operator's signals");
            }
            return;
        }
    }
}

void OperatorSignals::act(int signal)
{
    switch (signal) {
    case SIGINT:
        // Only the signal thread touches stopRequested_, so it needs no lock.
        if (stopRequested_) {
            raiseWithDefaultAction(SIGINT);
        }
        stopRequested_ = true;
        // Wishes are shut off before the stop is requested, so no restart of the frames begins
        // while the run is ending.
        actions_->end();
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
        break;
    }
}

void OperatorSignals::suspendUnlessCalledOff()
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (finished_) {
        return;
    }
    asked_ = true;
    wakeUp(wakeFd_);
    // The wait releases mutex_, which the signal thread needs to see asked_ and to clear it.
    answered_.wait(lock, [this] { return !asked_ || finished_; });
}

void OperatorSignals::decideSuspension()
{
    // asked_ is cleared only after suspendProcess returns, so the actions thread keeps waiting for
    // as long as the process is suspended.
    if (actions_->takeSuspension()) {
        suspendProcess();
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        asked_ = false;
    }
    answered_.notify_all();
}
