#pragma once

// The chip commands that the operator's signals ask for, carried out in the
// order the signals came, on a thread of their own: a Ctrl-Z's stop of the
// frames and, a second after it, the suspension of the process; a continue's
// restart. A stop or restart waits for the streaming lock, which the run
// sequence holds for as long as its own start of the frames takes, so the
// thread that takes the signals only hands them on here and never waits behind
// a chip command itself.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

class OperatorActions {
public:
    OperatorActions();
    // Ends the thread; what is still queued is dropped.
    ~OperatorActions();
    OperatorActions(const OperatorActions&) = delete;
    OperatorActions& operator=(const OperatorActions&) = delete;

    // Ctrl-Z: stop the frames, then suspend the process a second after the
    // stop. A second Ctrl-Z before the suspension adds nothing.
    void stopAndSuspend();
    // Continue: no suspension that is still to come; restart the frames.
    void restart();
    // Ctrl-C: no suspension that is still to come.
    void cancelSuspension();

private:
    enum class Action { Stop, Restart };

    void serve();
    void suspendUnlessCancelled();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Action> queue_;
    // From a Ctrl-Z until its suspension, or until a continue or a Ctrl-C calls it off.
    bool suspending_ = false;
    // Set once the Ctrl-Z's stop is done.
    std::optional<std::chrono::steady_clock::time_point> suspendAt_;
    bool finished_ = false;
    std::thread thread_;
};
