#pragma once

// The operator's signals: SIGINT ends the run's wait (a second one ends the
// process), SIGQUIT exits with 0 at once without touching the chips, SIGTSTP
// stops streaming and a second later suspends the process, SIGCONT restarts
// streaming and prints the hints. A continue or a Ctrl-C within that second
// takes the place of the suspension; frames started within it are stopped
// before it.
//
// No handler does the work: the four signals are blocked in the thread that
// builds this object, and so in every thread started after it, and one thread
// of its own takes them with sigwaitinfo. It acts on Ctrl-C and Ctrl-\ itself,
// at once, and hands the stops, restarts and suspensions to OperatorActions,
// so that no chip command it would wait behind can hold up the exit.

#include "operator_actions.h"

#include <atomic>
#include <optional>
#include <thread>

class OperatorSignals {
public:
    // Build it before any other thread starts, so that no thread keeps the
    // signals' default actions.
    OperatorSignals();
    // Ends the signal thread and gives the signals their default actions back.
    ~OperatorSignals();
    OperatorSignals(const OperatorSignals&) = delete;
    OperatorSignals& operator=(const OperatorSignals&) = delete;

private:
    void serve();

    // Its thread starts once the signals are blocked, so that it leaves them to the signal thread too.
    std::optional<OperatorActions> actions_;
    std::atomic<bool> finished_{false};
    std::thread thread_;
};
