/*
 * Holds the driver data that the library shares, the test for unread interrupts and the trace
 * printer.
 */
#include "driver_state.h"

#include <cstdarg>
#include <cstdio>

DriverData gDriver;

bool unreadInterrupt(const ChipDriverState& chip)
{
    pthread_mutex_lock(&gDriver.driverStateLock);
    // Tested for inequality, not order, because the 8-bit counters wrap from 255 to 0.
    const bool unread = chip.irqCount.load() != chip.handledCount.load();
    pthread_mutex_unlock(&gDriver.driverStateLock);
    return unread;
}

void driverTrace(std::uint8_t level, const char* format, ...)
{
    if (gDriver.client.print == nullptr || gDriver.client.debugLevel < level) {
        return;
    }
    char text[2304];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Passed as an argument, so percent signs in the finished text are not interpreted again.
    gDriver.client.print("%s", text);
}
