#include "operator_actions.h"

#include "default_action.h"

#include "app/suspension_check.h"
#include "cascade/cascade_control.h"

#include <pthread.h>
#include <signal.h>

#include <cstdio>

namespace {

// Between the stop of streaming and the suspension, as the operator is used to.
constexpr auto kSuspendDelay = std::chrono::milliseconds(1000);

// The hints only over a radar that streams again.
void continueStreaming()
{
    if (cascadeOperatorStartStreaming() != 0) {
        std::puts("ERROR: Restarting streaming failed");
        return;
    }
    cascadePrintOperatorHints();
}

// Suspends the process; returns once it has been continued, with SIGTSTP left
// to the signal thread again.
void suspendProcess()
{
    raiseWithDefaultAction(SIGTSTP);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

}  // namespace

OperatorActions::OperatorActions() : thread_(&OperatorActions::serve, this) {}

OperatorActions::~OperatorActions()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        finished_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void OperatorActions::stopAndSuspend()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (suspending_) {
            return;
        }
        suspending_ = true;
        suspendAt_.reset();
        queue_.push_back(Action::Stop);
    }
    wake_.notify_one();
}

void OperatorActions::restart()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        suspending_ = false;
        suspendAt_.reset();
        queue_.push_back(Action::Restart);
    }
    wake_.notify_one();
}

void OperatorActions::cancelSuspension()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        suspending_ = false;
        suspendAt_.reset();
    }
    wake_.notify_one();
}

void OperatorActions::serve()
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (!finished_) {
        if (!queue_.empty()) {
            const Action action = queue_.front();
            queue_.pop_front();
            lock.unlock();
            if (action == Action::Stop) {
                cascadeOperatorStopStreaming();
            } else {
                continueStreaming();
            }
            lock.lock();
            // The second runs from the end of the stop, however long it waited for the frames' start to end.
            if (action == Action::Stop && suspending_) {
                suspendAt_ = std::chrono::steady_clock::now() + kSuspendDelay;
            }
        } else if (suspendAt_ && std::chrono::steady_clock::now() >= *suspendAt_) {
            lock.unlock();
            suspendUnlessCancelled();
            lock.lock();
        } else if (suspendAt_) {
            wake_.wait_until(lock, *suspendAt_);
        } else {
            wake_.wait(lock);
        }
    }
}

// Frames that started during the second, as the configuration ended, are
// stopped too, and none starts again before the process has been continued.
void OperatorActions::suspendUnlessCancelled()
{
    cascadeOperatorStopStreaming([this] {
        // Held while the process is suspended: a signal taken meanwhile is handed on once it runs again.
        std::lock_guard<std::mutex> lock(mutex_);
        // A restart or a later Ctrl-Z's stop comes first; that Ctrl-Z then suspends a second after its stop.
        if (!queue_.empty()) {
            return;
        }
        sigset_t pending;
        sigpending(&pending);
        const bool wanted = suspending_ && !pendingSignalsCancelSuspension(pending);
        suspending_ = false;
        suspendAt_.reset();
        if (wanted) {
            suspendProcess();
        }
    });
}
