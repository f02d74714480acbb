/*
 * Brings up the mapped chips through the mmWaveLink library and checks that they report in. A
 * local helper gathers the port's bus, lock, interrupt and CRC functions into one callbacks
 * record, which the power-on call receives. Success of that call is not enough: the MssPowerUp
 * bits for the map must then appear before the read limit runs out, or the result becomes a
 * timeout.
 */
#include "chip_client/mmwl_power_up.h"

#include "chip_client/chip_status.h"
#include "chip_client/frontend_state.h"
#include "chip_client/mmwl_callbacks.h"
#include "chip_client/mmwl_trace.h"

#include "config/mmwave_config_parser.h"
#include "port/osi_services.h"
#include "port/rls_port.h"

#include <mmwavelink/mmwl_api.h>
#include <mmwavelink/mmwl_errors.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr int kMssPowerUpReads = 5001;

MmwlClientCallbacks portCallbacks()
{
    MmwlClientCallbacks cb;
    // Members not assigned below stay zero, and so do the CRC settings when the configuration file
    // is not open or lacks their keys.
    std::memset(&cb, 0, sizeof cb);
    readCrcSettings(cb.crcType, cb.ackTimeout);
    cb.commIfOpen = rlsCommIfOpen;
    cb.commIfRead = rlsCommIfRead;
    cb.commIfWrite = rlsCommIfWrite;
    cb.commIfClose = rlsCommIfClose;
    cb.lockObjCreate = osiLockObjCreate;
    cb.lockObjLock = osiLockObjLock;
    cb.lockObjUnlock = osiLockObjUnlock;
    cb.lockObjDelete = osiLockObjDelete;
    cb.syncObjCreate = osiSyncObjCreate;
    cb.syncObjWait = osiSyncObjWait;
    cb.syncObjSignal = osiSyncObjSignal;
    cb.syncObjDelete = osiSyncObjDelete;
    cb.spawn = osiSpawn;
    cb.asyncEvent = MMWL_asyncEventCallback;
    cb.deviceEnable = MMWL_deviceEnableCallback;
    cb.deviceDisable = MMWL_deviceDisableCallback;
    cb.maskHostIrq = rlsMaskHostIrq;
    cb.unmaskHostIrq = rlsUnmaskHostIrq;
    cb.waitIrqStatus = rlsWaitIrqStatus;
    cb.registerInterruptHandler = rlsRegisterInterruptHandler;
    cb.delayMs = rlsDelayMs;
    cb.crc = MMWL_crcCallback;
    const std::uint16_t platformAndDevice = kMmwlPlatformAndDevice;
    std::memcpy(&cb.platform, &platformAndDevice, sizeof platformAndDevice);
    cb.print = std::printf;
    cb.debugLevel = 0;
    return cb;
}

}  // namespace

std::int32_t MMWL_powerOnDevice(DeviceMap map)
{
    const MmwlClientCallbacks callbacks = portCallbacks();
    // The status bytes are cleared before the power-on call, because a bit left from an earlier
    // run could satisfy a later wait at once, while clearing after the call could wipe a fresh
    // event.
    clearStatusBits(StatusByte::RfInit, 0xFF);
    frontendState().link.crcType = callbacks.crcType;
    clearStatusBits(StatusByte::MssPowerUp, 0xFF);
    clearStatusBits(StatusByte::BssPowerUp, 0xFF);

    MMWL_trace("***********************************\n\n");
    MMWL_trace("Calling rlDevicePowerOn\n");
    std::int32_t result = rlDevicePowerOn(map, callbacks);
    MMWL_trace("***********************************\n\n");
    MMWL_trace("rlDevicePowerOn Complete. Result: %d\n", result);

    // A power-on that failed raises no event: report its own error at once.
    if (result == kMmwlOk && !waitForStatusBits(StatusByte::MssPowerUp, map, kMssPowerUpReads)) {
        result = kMmwlErrRespTimeout;
    }
    clearStatusBits(StatusByte::MssPowerUp, 0xFF);
    return result;
}
