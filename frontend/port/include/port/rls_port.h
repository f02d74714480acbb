#pragma once

// The platform port: board control of the run sequence and the communication and interrupt services
// of the chip library's client callbacks. Results: 0 success, otherwise
//   -1  an open failed (GPIO chip, SPI, I2C device or slave address), or board control is not open
//   -2  a GPIO output could not be driven; an SPI write was short or its chip select failed; an I2C
//       write failed; a bad chip index in rlsFullReset
//   -4  an SPI read failed, was short or odd, or its chip select failed; an interrupt line read failed
//   -5  a chip index above 3 in rlsSelectSpiDevice
//   -7  no GPIO chip open, no context, or a chip index above 3
//   -8  a SOP mode other than 4 or 5; SPI already open (rlsOpenSpi)
//   -9  the polling thread could not be created
//   -10 the GPIO lock could not be taken, or a GPIO input could not be read

#include "port/device_context.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

int32_t rlsInitDeviceContexts(void);
DeviceContext* rlsGetDeviceContext(uint8_t deviceIndex);
uint8_t rlsGetIrqLine(uint8_t deviceIndex);
// The chip's reset bit on the expander (16, 64, 1, 4), 0 for an invalid index.
uint8_t rlsGetResetBit(uint8_t deviceIndex);
// Prints "0x" and the bytes of the pointer value in memory order.
void rlsPrintHandle(const void* handle);

// GPIO chip, power, SOP mode and chip select.
int32_t rlsOpenGPIO(void);
int32_t rlsDevicePowerOn(void);
int32_t rlsDevicePowerOff(void);
int32_t rlsSOPControl(uint32_t sopMode);
int32_t rlsSelectSpiDevice(uint8_t deviceIndex);
// The line's value (0 or 1), or a negative code.
int32_t rlsGetGPIOLine(void* chip, uint32_t line);
int32_t rlsSetGPIOLine(void* chip, uint32_t line, uint32_t value);

// SPI link; the communication-interface callbacks take and give a chip's context.
void* rlsCommIfOpen(uint8_t deviceIndex);
int32_t rlsCommIfRead(void* context, uint8_t* buffer, uint16_t length);
int32_t rlsCommIfWrite(void* context, const uint8_t* data, uint16_t length);
int32_t rlsCommIfClose(void* context);
int32_t rlsOpenSpi(void);
int32_t rlsCloseSpi(void);

// The I2C reset expander; phase 0 holds the chip in reset, 1 releases it.
int32_t rlsOpenBoardControl(void);
int32_t rlsCloseBoardControl(void);
int32_t rlsFullReset(DeviceContext* context, uint8_t phase);

// Chips, host interrupts and the polling thread.
int32_t rlsEnableDevice(uint8_t deviceIndex);
int32_t rlsDisableDevice(uint8_t deviceIndex);
int32_t rlsMaskHostIrq(void* context);
int32_t rlsUnmaskHostIrq(void* context);
// Waits, without limit, until the chip's interrupt line shows the level.
int32_t rlsWaitIrqStatus(void* context, uint8_t level);
int32_t rlsRegisterInterruptHandler(uint8_t deviceIndex, RlsIrqHandler handler, void* arg);
int32_t rlsDelayMs(uint32_t milliseconds);
int32_t rlsStopIrqPollingThread(void);

#ifdef __cplusplus
}
#endif
