/*
 * Owns the process's one front-end state, created on first use, and resets it member by member,
 * since its mutexes cannot be assigned, locking the shared parts.
 */
#include "chip_client/frontend_state.h"

FrontendState& frontendState()
{
    static FrontendState state;
    return state;
}

void resetFrontendState()
{
    FrontendState& state = frontendState();
    state.cascade = {};
    {
        std::lock_guard<std::mutex> lock(state.streamingLock);
        state.streaming = {};
    }
    {
        std::lock_guard<std::mutex> lock(state.stopLock);
        state.keepWaiting = true;
    }
    state.waveform = {};
    state.calibration = {};
    state.link = {};
    StatusLockGuard lock;
    state.status = {};
}
