#pragma once

#include <atomic>

// Set by SIGINT; the request loop checks it between receives.
extern std::atomic<bool> rangeswitch_stop_requested;

void installSigintHandler();
