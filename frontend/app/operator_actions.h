#pragma once

// What the operator's signals ask of the frames, carried out on a thread of
// its own. The signals set one wish, and the last one sets it: streaming (a
// continue), or stopped and, a second after the stop, the process suspended (a
// Ctrl-Z). The thread brings the chips to the latest wish; it does not replay
// every signal, so a burst of them leaves at most one stop or start under way
// and one due. A Ctrl-C ends it all: nothing that was asked before it begins
// after it, and nothing asked after it begins.
//
// A stop or start waits for the streaming lock, which the run sequence holds
// for as long as its own start of the frames takes, so the thread that takes
// the signals only hands them on here and never waits behind a chip command.
// It keeps one decision, though: whether the process suspends, which only it
// can make with every signal it has taken in view.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

class OperatorActions {
public:
    // suspend is called on the actions thread, with the frames stopped and
    // held, once a Ctrl-Z's second has passed. It is to suspend the process
    // unless a signal calls the suspension off (see takeSuspension), and
    // returns once the process runs again or the suspension was called off.
    explicit OperatorActions(std::function<void()> suspend);
    // Ends the thread once a chip command under way has finished; what is still wished is dropped.
    ~OperatorActions();
    OperatorActions(const OperatorActions&) = delete;
    OperatorActions& operator=(const OperatorActions&) = delete;

    // Ctrl-Z: stop the frames, then suspend the process a second after the
    // stop. A second Ctrl-Z before the suspension adds nothing.
    void stopAndSuspend();
    // Continue: the frames are to stream; no suspension that is still to come.
    void restart();
    // Ctrl-C: the run ends; no wish begins from now on.
    void end();
    // The decision on the suspension, with the frames stopped: true when a
    // Ctrl-Z is still the latest wish, which is then spent.
    bool takeSuspension();

private:
    enum class Wish { None, Stream, Suspend };

    void setWish(Wish wish);
    void serve();
    void carryOut(Wish wish);
    // Whether the wish that the thread took up is still the latest; asked with the frames held.
    bool stillWanted();

    std::function<void()> suspend_;
    std::mutex mutex_;
    std::condition_variable wake_;
    Wish wish_ = Wish::None;
    // Set by a signal, cleared when the thread takes the wish up.
    bool due_ = false;
    bool ended_ = false;
    // Set once a Ctrl-Z's stop is done, while it is still the latest wish.
    std::optional<std::chrono::steady_clock::time_point> suspendAt_;
    bool finished_ = false;
    std::thread thread_;
};
