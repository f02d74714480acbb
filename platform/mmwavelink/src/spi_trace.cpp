/*
 * Formats SPI transfers as lines of 16-bit hex words for the driver trace, and does nothing
 * without a print callback or below the SPI debug level.
 */
#include "driver_state.h"

#include <mmwavelink/mmwl_driver.h>

#include <cstdio>

namespace {

constexpr int kTraceBufferBytes = 2048;
constexpr int kWordTextBytes = 7;

}  // namespace

void rlLogSpiReadWrite(std::uint8_t deviceIndex, const std::uint8_t* data, std::uint16_t length, SpiDirection direction)
{
    if (gDriver.client.print == nullptr || gDriver.client.debugLevel < kTraceSpi) {
        return;
    }
    char text[kTraceBufferBytes];
    int used = 0;
    // An odd length rounds up: 5 bytes give 3 words, the last one padded with 0.
    const int words = (length + 1) / 2;
    // The extra 2 bytes hold the carriage return and the terminator; longer transfers are cut
    // after 292 words.
    for (int w = 0; w < words && used + kWordTextBytes + 2 <= kTraceBufferBytes; ++w) {
        const std::uint8_t first = data[2 * w];
        const std::uint8_t second = 2 * w + 1 < length ? data[2 * w + 1] : 0;
        // The second byte is printed first: bytes 0x34 0x12 appear as 0x1234.
        used += std::snprintf(text + used, sizeof text - static_cast<std::size_t>(used), "0x%02X%02X ", second, first);
    }
    std::snprintf(text + used, sizeof text - static_cast<std::size_t>(used), "\r");
    if (direction == SpiDirection::Read) {
        driverTrace(kTraceSpi, "[SPI ] %s:%d::Device [%d] [RD]%s", "rlLogSpiReadWrite", 3324, deviceIndex, text);
    } else {
        driverTrace(kTraceSpi, "[SPI ] %s:%d::Device [%d] [WR]%s", "rlLogSpiReadWrite", 3320, deviceIndex, text);
    }
}
