#pragma once

// The operator's signals: SIGINT ends the run's wait (a second one ends the
// process), SIGQUIT exits with 0 at once without touching the chips, SIGTSTP
// stops streaming and a second later suspends the process, SIGCONT restarts
// streaming and prints the hints. The last of them sets what the frames are
// to do (OperatorActions); a Ctrl-C is final.
//
// No handler does the work: the four signals are blocked in the thread that
// builds this object, and so in every thread started after it, and one thread
// of its own takes them from a signalfd. It acts on Ctrl-C and Ctrl-\ itself,
// at once, and hands Ctrl-Z and continue to OperatorActions, so that no chip
// command it would wait behind can hold up the exit. When the suspension is
// due, the actions thread asks it to decide: it first takes every signal the
// kernel still holds, so that no signal it has taken is missed, and suspends
// the process itself.

#include "operator_actions.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

class OperatorSignals {
public:
    // Called on the signal thread with every signal it takes, before it acts on it.
    using TakenHook = std::function<void(int signal)>;

    // Build it before any other thread starts, so that no thread keeps the
    // signals' default actions. Throws Poco::SystemException when the
    // signalfd or the eventfd cannot be made.
    explicit OperatorSignals(TakenHook taken = nullptr);
    // Ends the signal thread and gives the signals their default actions back.
    ~OperatorSignals();
    OperatorSignals(const OperatorSignals&) = delete;
    OperatorSignals& operator=(const OperatorSignals&) = delete;

private:
    void serve();
    // Takes every signal the kernel holds, each acted on in turn.
    void takeSignals();
    void act(int signal);
    // On the actions thread: has the signal thread decide on the suspension and waits for it.
    void suspendUnlessCalledOff();
    // On the signal thread, with every signal taken that came before.
    void decideSuspension();

    TakenHook taken_;
    int signalFd_ = -1;
    int wakeFd_ = -1;
    bool stopRequested_ = false;

    std::mutex mutex_;
    std::condition_variable answered_;
    bool asked_ = false;
    // Once set, the signal thread takes no more signals and answers no more questions.
    bool finished_ = false;

    // Its thread starts once the signals are blocked, so that it leaves them to the signal thread too.
    std::optional<OperatorActions> actions_;
    std::thread thread_;
};
