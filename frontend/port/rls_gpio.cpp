/*
 * Sets and reads the board's GPIO lines for chip power, boot mode and SPI chip select. rlsOpenGPIO
 * puts the chip handle and the lock into PortState; the power, SOP and select functions fetch that
 * handle and go through rlsSetGPIOLine, which takes the lock for one line at a time. A sequence of
 * several lines is therefore not atomic, and its callers must keep others from interleaving where
 * that matters.
 */
#include "board/board_wiring.h"
#include "port/osi_services.h"
#include "port/rls_port.h"
#include "port_state.h"

#include <cstdio>

int32_t rlsOpenGPIO(void)
{
    PortState& state = portState();
    // A repeated open keeps the existing lock. After rlsStopIrqPollingThread has deleted it and
    // cleared the pointer, the next open creates a new one.
    if (state.gpioLock == nullptr) {
        osiLockObjCreate(&state.gpioLock, "gBorrinGPIOMutex");
    }
    std::printf("Opening GPIO Interface %s\n", kGpioChipName);
    void* chip = state.board->openGpioChip(kGpioChipName);
    if (chip == nullptr) {
        std::puts("Open chip failed");
        return -1;
    }
    state.gpioChip = chip;
    return 0;
}

int32_t rlsSetGPIOLine(void* chip, uint32_t line, uint32_t value)
{
    PortState& state = portState();
    if (osiLockObjLock(&state.gpioLock, OSI_WAIT_FOREVER) != 0) {
        std::puts("** ERROR: rlsSetGPIOLine: Could not acquire GPIO lock");
        return -10;
    }
    // A null handle, as before rlsOpenGPIO, never reaches the board and ends as -2.
    const bool set = chip != nullptr && state.board->setGpioLine(chip, line, static_cast<int>(value), kGpioConsumer);
    osiLockObjUnlock(&state.gpioLock);
    return set ? 0 : -2;
}

int32_t rlsGetGPIOLine(void* chip, uint32_t line)
{
    PortState& state = portState();
    if (osiLockObjLock(&state.gpioLock, OSI_WAIT_FOREVER) != 0) {
        std::puts("** ERROR: rlsGetGPIOLine: could not acquire GPIO lock");
        return -10;
    }
    int value = 0;
    const bool read = chip != nullptr && state.board->getGpioLine(chip, line, kGpioConsumer, value);
    osiLockObjUnlock(&state.gpioLock);
    // Level and error share the return value: a negative result is a failure, so callers test for
    // that before comparing levels.
    return read ? value : -10;
}

int32_t rlsDevicePowerOn(void)
{
    void* chip = portState().gpioChip;
    std::printf("rlsDevicePowerOn: genericGPIOHandle: %p\n", chip);
    return rlsSetGPIOLine(chip, kRadarPowerLine, 1);
}

int32_t rlsDevicePowerOff(void)
{
    void* chip = portState().gpioChip;
    std::printf("rlsDevicePowerOff: genericGPIOHandle: %p\n", chip);
    return rlsSetGPIOLine(chip, kRadarPowerLine, 0);
}

int32_t rlsSOPControl(uint32_t sopMode)
{
    void* chip = portState().gpioChip;
    std::printf("rlsSOPControl: genericGPIOHandle: %p\n", chip);
    if (chip == nullptr) {
        return -7;
    }
    const SopLevels* levels = nullptr;
    for (const SopLevels& mode : kSopModes) {
        if (static_cast<uint32_t>(mode.mode) == sopMode) {
            levels = &mode;
        }
    }
    // An unknown mode is refused before a line is touched, so the chip keeps its previous boot
    // setting.
    if (levels == nullptr) {
        return -8;
    }
    const struct {
        const char* message;
        unsigned line;
        int level;
    } steps[] = {{"Set SOP_LINE_0", kSopLine0, levels->line0},
                 {"Set SOP_LINE_1", kSopLine1, levels->line1},
                 {"Set SOP_LINE_2", kSopLine2, levels->line2}};
    for (const auto& step : steps) {
        std::puts(step.message);
        // Stops at the first line that fails; lines set before it keep their new level.
        if (const int32_t result = rlsSetGPIOLine(chip, step.line, static_cast<uint32_t>(step.level))) {
            return result;
        }
    }
    return 0;
}

int32_t rlsSelectSpiDevice(uint8_t deviceIndex)
{
    if (deviceIndex >= kChipCount) {
        std::printf("ERROR: Invalid Device ID: [%hhu]\n", deviceIndex);
        return -5;
    }
    void* chip = portState().gpioChip;
    // The index is split into two select bits, and the enable line is driven low after both.
    // Device 2 gives bit 0 = 0, bit 1 = 1, then enable = 0.
    const struct {
        const char* error;
        unsigned line;
        uint32_t level;
    } lines[] = {{"Error Setting CS_CTRL_1", kChipSelectBit0Line, deviceIndex & 1u},
                 {"Error Setting CS_CTRL_2", kChipSelectBit1Line, (deviceIndex >> 1) & 1u},
                 {"Error Setting CS_CTRL_3", kChipSelectEnableLine, 0}};
    for (const auto& line : lines) {
        if (const int32_t result = rlsSetGPIOLine(chip, line.line, line.level)) {
            std::puts(line.error);
            return result;
        }
    }
    return 0;
}
