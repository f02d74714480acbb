/*
 * Reports whether a set of pending signals holds a continue, an interrupt or a quit, one of which
 * is enough.
 */
#include "app/suspension_check.h"

#include <initializer_list>

bool pendingSignalsCancelSuspension(const sigset_t& pending)
{
    for (int signal : {SIGCONT, SIGINT, SIGQUIT}) {
        if (sigismember(&pending, signal) == 1) {
            return true;
        }
    }
    return false;
}
