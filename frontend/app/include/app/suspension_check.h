#pragma once

#include <signal.h>

// Whether signals still waiting to be taken, at the moment the process would
// suspend after a Ctrl-Z, call the suspension off: a continue (the operator
// wants the frames back), a Ctrl-C (the run is to end) or a Ctrl-\ (the process
// is to exit at once, which a suspended process cannot do).
bool pendingSignalsCancelSuspension(const sigset_t& pending);
