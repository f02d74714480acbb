/*
 * Fills the per-chip contexts in the shared PortState and answers lookups by device index from
 * them and from the board wiring tables. rlsInitDeviceContexts has to run before a chip is enabled
 * or its handler registered, since those paths lock the mutexes created here.
 */
#include "board/board_wiring.h"
#include "port/rls_port.h"
#include "port_state.h"

#include <cstdio>

int32_t rlsInitDeviceContexts(void)
{
    std::puts("===============");
    std::puts("== Initializing Device Context objects");
    std::puts("===============");
    PortState& state = portState();
    for (int i = 0; i < kChipCount; ++i) {
        DeviceContext& context = state.contexts[i];
        context.deviceIndex = static_cast<uint8_t>(i);
        context.enabled = 0;
        context.irqMasked = 0;
        context.irqHandler = nullptr;
        context.irqHandlerArg = nullptr;
        context.irqLine = static_cast<uint8_t>(kHostIrqLines[i]);
        // Initializing a mutex that is already initialized is undefined in POSIX, so this must not
        // run again over live contexts.
        pthread_mutex_init(&context.stateLock, nullptr);
        pthread_mutex_init(&context.irqMaskLock, nullptr);
    }
    return 0;
}

DeviceContext* rlsGetDeviceContext(uint8_t deviceIndex)
{
    return deviceIndex < kChipCount ? &portState().contexts[deviceIndex] : nullptr;
}

uint8_t rlsGetIrqLine(uint8_t deviceIndex)
{
    // An index out of range gives 0 without a message.
    return deviceIndex < kChipCount ? static_cast<uint8_t>(kHostIrqLines[deviceIndex]) : 0;
}

uint8_t rlsGetResetBit(uint8_t deviceIndex)
{
    if (deviceIndex >= kChipCount) {
        std::printf("Invalid device index: %hhu\n", deviceIndex);
        return 0;
    }
    return kExpanderResetPins[deviceIndex].bit;
}
