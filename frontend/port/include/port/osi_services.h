#pragma once

// Operating-system services of the chip library's client callbacks. Create stores an opaque object in
// the caller's handle; every other call takes the address of that handle. Results: 0 success,
// 1 failure, 3 null argument, 5 time-out.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The time-out meaning "no limit"; lock objects also take 0xFFFF for it.
#define OSI_WAIT_FOREVER 0xFFFFFFFFu

// Sync objects: an eventfd counter; a wait consumes every signal given before it.
int32_t osiSyncObjCreate(void** syncObj, const char* name);
int32_t osiSyncObjDelete(void** syncObj);
int32_t osiSyncObjSignal(void** syncObj);
int32_t osiSyncObjWait(void** syncObj, uint32_t timeoutMs);
int32_t osiSyncObjClear(void** syncObj);

// Lock objects: a mutex, locked with a time-out.
int32_t osiLockObjCreate(void** lockObj, const char* name);
int32_t osiLockObjDelete(void** lockObj);
int32_t osiLockObjLock(void** lockObj, uint32_t timeoutMs);
int32_t osiLockObjUnlock(void** lockObj);

typedef void (*OsiSpawnEntry)(void* arg);
// Runs the entry on the calling thread before returning.
int32_t osiSpawn(OsiSpawnEntry entry, void* arg);

#ifdef __cplusplus
}
#endif
