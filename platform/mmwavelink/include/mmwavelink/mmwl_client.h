#pragma once

// What the chip control library asks of its host: the client callback record
// handed to rlDevicePowerOn. Every callback has a plain C signature (handles as
// void*, fixed-width integers), so the platform port's functions fill it
// directly.

#include <cstddef>
#include <cstdint>

// Bit n stands for chip n: the master is 1, the slaves 2, 4 and 8.
using DeviceMap = std::uint8_t;

constexpr int kMaxChips = 4;

// Handler the port calls on the polling thread while a chip's host interrupt is raised.
using MmwlIrqHandler = void (*)(std::uint8_t deviceIndex, void* arg);

// Runs on the thread that calls the spawn service.
using MmwlSpawnEntry = void (*)(void* arg);

// Lock and sync objects are created into a handle the library keeps and are
// passed back by the address of that handle.
struct MmwlClientCallbacks {
    void* (*commIfOpen)(std::uint8_t deviceIndex);
    std::int32_t (*commIfRead)(void* commHandle, std::uint8_t* data, std::uint16_t length);
    std::int32_t (*commIfWrite)(void* commHandle, const std::uint8_t* data, std::uint16_t length);
    std::int32_t (*commIfClose)(void* commHandle);

    std::int32_t (*lockObjCreate)(void** lockObj, const char* name);
    std::int32_t (*lockObjLock)(void** lockObj, std::uint32_t timeoutMs);
    std::int32_t (*lockObjUnlock)(void** lockObj);
    std::int32_t (*lockObjDelete)(void** lockObj);
    std::int32_t (*syncObjCreate)(void** syncObj, const char* name);
    std::int32_t (*syncObjWait)(void** syncObj, std::uint32_t timeoutMs);
    std::int32_t (*syncObjSignal)(void** syncObj);
    std::int32_t (*syncObjDelete)(void** syncObj);
    std::int32_t (*spawn)(MmwlSpawnEntry entry, void* arg);

    void (*asyncEvent)(std::uint8_t deviceIndex, std::uint16_t eventId, std::uint16_t payloadLength,
                       const std::uint8_t* payload);

    std::int32_t (*deviceEnable)(std::uint8_t deviceIndex);
    std::int32_t (*deviceDisable)(std::uint8_t deviceIndex);
    std::int32_t (*maskHostIrq)(void* commHandle);
    std::int32_t (*unmaskHostIrq)(void* commHandle);
    std::int32_t (*waitIrqStatus)(void* commHandle, std::uint8_t level);
    void (*reservedDeviceCallback)(void);
    std::int32_t (*registerInterruptHandler)(std::uint8_t deviceIndex, MmwlIrqHandler handler, void* arg);
    std::int32_t (*delayMs)(std::uint32_t milliseconds);
    // Optional; the library calls them only when set.
    void (*optionalCallback[2])(void);

    // Writes the CRC of the data, 2 << crcType bytes (8 above type 2), least significant first.
    std::int32_t (*crc)(const std::uint8_t* data, std::uint32_t length, std::uint8_t crcType, std::uint8_t* out);
    // 0, 1, 2: 16-, 32-, 64-bit CRC on every message.
    std::uint8_t crcType;
    // How long a command waits for its reply, in ms; 0: replies are not awaited.
    std::uint32_t ackTimeout;
    std::uint8_t platform;
    std::uint8_t deviceType;
    int (*print)(const char* format, ...);
    // 0: the library's own traces stay off.
    std::uint8_t debugLevel;
};

#if UINTPTR_MAX == UINT64_MAX
static_assert(sizeof(MmwlClientCallbacks) == 232, "client callback record layout");
static_assert(offsetof(MmwlClientCallbacks, crcType) == 200, "client callback record layout");
static_assert(offsetof(MmwlClientCallbacks, platform) == 208, "client callback record layout");
#endif

constexpr std::uint16_t kMmwlPlatformAndDevice = 0x0500;
