// The library's own traces, printed through the client's print function once the debug level asks.

#include "chip_link_harness.h"

#include <mmwavelink/mmwl_api.h>
#include <mmwavelink/mmwl_errors.h>
#include <mmwavelink/mmwl_message.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

namespace {

std::mutex gPrintedMutex;
std::string gPrinted;

int capturePrint(const char* format, ...)
{
    char text[4096];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::lock_guard<std::mutex> lock(gPrintedMutex);
    gPrinted += text;
    return n;
}

std::string printed()
{
    std::lock_guard<std::mutex> lock(gPrintedMutex);
    return gPrinted;
}

std::string runCommandAt(std::uint8_t debugLevel)
{
    {
        std::lock_guard<std::mutex> lock(gPrintedMutex);
        gPrinted.clear();
    }
    ChipLinkHarness link;
    link.bootChips();
    MmwlClientCallbacks callbacks = link.callbacks(500, 1);
    callbacks.print = capturePrint;
    callbacks.debugLevel = debugLevel;
    EXPECT_EQ(rlDevicePowerOn(1, callbacks), kMmwlOk);
    EXPECT_TRUE(link.waitForEvent(0, mmwl::eventId(mmwl::kMssEventMessage, mmwl::kMssPowerUpEvent), 2000));
    ChannelConfig config{0xF, 0x5, 1, 0};
    EXPECT_EQ(rlSetChannelConfig(1, &config), kMmwlOk);
    return printed();
}

// The handler traces the release after it has signalled the waiting command, so the line may come
// a moment after the command has returned.
std::string printedOnceItHolds(const std::string& line)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    std::string text = printed();
    while (text.find(line) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        text = printed();
    }
    return text;
}

TEST(LibraryTraces, SpiWordsShowTheSecondByteOfEachPairFirst)
{
    runCommandAt(5);
    const std::string text = printedOnceItHolds("rlDriverHostIrqHandler Release command response");
    // The sync words 0x1234 0x4321 go out as the bytes 34 12 21 43.
    EXPECT_NE(text.find("[SPI ] rlLogSpiReadWrite:3320::Device [0] [WR]0x1234 0x4321 "), std::string::npos) << text;
    EXPECT_NE(text.find("[SPI ] rlLogSpiReadWrite:3324::Device [0] [RD]0x5678 0x8765 "), std::string::npos) << text;
    EXPECT_NE(text.find("rlDriverHostIrqHandler Release command response"), std::string::npos) << text;
    EXPECT_NE(text.find("rlDriverHostIrqHandler No response is expected"), std::string::npos) << text;
}

TEST(LibraryTraces, StayOffAtDebugLevel0)
{
    EXPECT_EQ(runCommandAt(0), "");
}

}  // namespace
