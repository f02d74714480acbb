#include "stop_flag.h"

#include <csignal>

std::atomic<bool> rangeswitch_stop_requested{false};

static_assert(std::atomic<bool>::is_always_lock_free, "the stop flag is written from a signal handler");

namespace {

void on_sigint(int)
{
    rangeswitch_stop_requested.store(true, std::memory_order_release);
}

}

void install_sigint_handler()
{
    std::signal(SIGINT, on_sigint);
}
