#pragma once

#include "port/osi_services.h"
#include "port/rls_port.h"

#include <mmwavelink/mmwl_client.h>

// The chip library's client callback record with the port's and the OS services' functions taken in as
// they are; the rest stays zero for the caller to fill.
inline MmwlClientCallbacks portCallbacks()
{
    MmwlClientCallbacks callbacks{};
    callbacks.commIfOpen = rlsCommIfOpen;
    callbacks.commIfRead = rlsCommIfRead;
    callbacks.commIfWrite = rlsCommIfWrite;
    callbacks.commIfClose = rlsCommIfClose;
    callbacks.lockObjCreate = osiLockObjCreate;
    callbacks.lockObjLock = osiLockObjLock;
    callbacks.lockObjUnlock = osiLockObjUnlock;
    callbacks.lockObjDelete = osiLockObjDelete;
    callbacks.syncObjCreate = osiSyncObjCreate;
    callbacks.syncObjWait = osiSyncObjWait;
    callbacks.syncObjSignal = osiSyncObjSignal;
    callbacks.syncObjDelete = osiSyncObjDelete;
    callbacks.spawn = osiSpawn;
    callbacks.deviceEnable = rlsEnableDevice;
    callbacks.deviceDisable = rlsDisableDevice;
    callbacks.maskHostIrq = rlsMaskHostIrq;
    callbacks.unmaskHostIrq = rlsUnmaskHostIrq;
    callbacks.waitIrqStatus = rlsWaitIrqStatus;
    callbacks.registerInterruptHandler = rlsRegisterInterruptHandler;
    callbacks.delayMs = rlsDelayMs;
    return callbacks;
}
