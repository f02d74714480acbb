#pragma once
// Process-wide run flag of dsp_server: true from program start, only ever cleared. The frame
// loops test it between frames; SIGINT, the frame limit and fatal replay errors clear it.

#include <atomic>
#include <chrono>

extern std::atomic<bool> running;

void handleSigint(int signal);

// Sleeps for `duration`, or less when `running` is cleared meanwhile (checked every few ms).
void waitWhileRunning(std::chrono::milliseconds duration);

// One-shot: after the first SIGINT the default action is back, so a second one ends the process
// even while it is shutting down.
void installSigintHandler();
