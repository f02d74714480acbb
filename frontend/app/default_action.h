#pragma once

#include <pthread.h>
#include <signal.h>

#include <csignal>

// Delivers the signal to the calling thread with its default action, whatever
// the thread's mask held: a Ctrl-Z's suspension, a second Ctrl-C's end.
inline void raiseWithDefaultAction(int signal)
{
    std::signal(signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal);
}
