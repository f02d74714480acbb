#pragma once

// One radar chip as the platform port sees it.

#include <pthread.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The host-interrupt handler the chip library registers: chip index and the chip's context.
typedef void (*RlsIrqHandler)(uint8_t deviceIndex, void* context);

typedef struct DeviceContext {
    uint8_t deviceIndex;
    uint8_t enabled;    // guarded by stateLock
    uint8_t irqMasked;  // guarded by irqMaskLock
    pthread_mutex_t stateLock;
    pthread_mutex_t irqMaskLock;
    RlsIrqHandler irqHandler;  // guarded by stateLock
    void* irqHandlerArg;       // guarded by stateLock; stored, never passed on
    uint8_t irqLine;
} DeviceContext;

#ifdef __cplusplus
}
#endif
