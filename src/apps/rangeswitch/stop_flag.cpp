#include "stop_flag.h"

#include <csignal>

std::atomic<bool> rangeswitch_stop_requested{false};

static_assert(std::atomic<bool>::is_always_lock_free, "the stop flag is written from a signal handler");

namespace {

void onSigint(int)
{
    rangeswitch_stop_requested.store(true, std::memory_order_release);
}

}  // namespace

// Without SA_RESTART, so that SIGINT also ends a blocking call instead of waiting behind it.
void installSigintHandler()
{
    struct sigaction action {};
    action.sa_handler = onSigint;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
}
