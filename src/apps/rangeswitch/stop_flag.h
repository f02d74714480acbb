#ifndef RANGESWITCH_STOP_FLAG_H
#define RANGESWITCH_STOP_FLAG_H

#include <atomic>

// Set by SIGINT; the request loop checks it between receives.
extern std::atomic<bool> rangeswitch_stop_requested;

void install_sigint_handler();

#endif
