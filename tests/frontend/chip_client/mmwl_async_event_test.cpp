// The asynchronous-event callback: status bits and console lines per event.

#include "chip_client/frontend_state.h"
#include "chip_client/mmwl_callbacks.h"

#include <mmwavelink/mmwl_message.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using mmwl::eventId;

// Packs 32-bit values into payload bytes in the host's byte order, four per value: five words make
// a payload of 20 bytes.
std::vector<std::uint8_t> words(std::initializer_list<std::uint32_t> values)
{
    std::vector<std::uint8_t> bytes(values.size() * 4);
    std::size_t at = 0;
    for (std::uint32_t v : values) {
        std::memcpy(bytes.data() + at, &v, 4);
        at += 4;
    }
    return bytes;
}

// One event and its effect after a reset. The chip is an index from 0, and its bit is 1 << chip,
// so chip 2 prints as map 4 and sets 4. For events that set no bit, the status names a byte that
// must stay 0.
struct EventCase {
    // Becomes part of the GoogleTest name, which allows no spaces or punctuation and must be
    // unique within the table.
    const char* name;
    std::uint8_t chip;
    std::uint16_t eventId;
    std::vector<std::uint8_t> payload;
    const char* output;
    StatusByte status;
    // The value of the whole status byte, not a mask, so a bit set for another chip fails the case
    // as well.
    std::uint8_t bits;
};

class AsyncEvents : public testing::TestWithParam<EventCase> {};

TEST_P(AsyncEvents, SetTheChipsBitAndPrintTheirLine)
{
    const EventCase& c = GetParam();
    // The status bytes are shared by the whole process; without the reset, bits from the case
    // before would show up in this one.
    resetFrontendState();
    testing::internal::CaptureStdout();
    // An event without payload is passed as a null pointer with length 0, so these rows also check
    // that the callback does not read through it.
    MMWL_asyncEventCallback(c.chip, c.eventId, static_cast<std::uint16_t>(c.payload.size()),
                            c.payload.empty() ? nullptr : c.payload.data());
    // The whole output is compared, so a line too many fails just as a missing one does.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output);
    EXPECT_EQ(readStatus(c.status), c.bits);
}

const std::uint16_t kMss = mmwl::kMssEventMessage;
const std::uint16_t kBss = mmwl::kBssEventMessage;

// An event id is the message id times 32 plus the sub-block: 0x280 * 32 + 1 = 0x5001, the BSS
// power-up, which thus arrives in the MSS message. A payload that is too short counts as none, yet
// the bit is still set: 16 bytes where the MSS power-up needs 20 print "NULL payload!" and set 8
// for chip 3. An ESM fault sets its bit when it comes from the MSS but not from the BSS. Message
// 0x380 carries a negative code as its first word, and codes without a text print nothing. Chip 5
// gives map 0 and so sets no bit.
INSTANTIATE_TEST_SUITE_P(
    Table, AsyncEvents,
    testing::Values(
        EventCase{"MssPowerUp", 1, eventId(kMss, 0), words({1200, 1, 0, 0x3FF, 0}),
                  "Device map 2 : MSS Power Up Async event\n\nPowerUp Time = 1200, PowerUp Status 1 = 0x1, PowerUp "
                  "Status 2 = 0x0, BootTestStatus 1 = 0x3ff, BootTestStatus 2 = 0x0\n\n",
                  StatusByte::MssPowerUp, 2},
        EventCase{"MssPowerUpWithoutPayload",
                  0,
                  eventId(kMss, 0),
                  {},
                  "Device map 1 : MSS Power Up Async event\n\nNULL payload!\n",
                  StatusByte::MssPowerUp,
                  1},
        EventCase{"MssPowerUpWithAShortPayload", 3, eventId(kMss, 0), words({1, 2, 3, 4}),
                  "Device map 8 : MSS Power Up Async event\n\nNULL payload!\n", StatusByte::MssPowerUp, 8},
        EventCase{"BssPowerUpOfChip2",
                  2,
                  0x5001,
                  {},
                  "Device map 4 : BSS Power Up Async event\n\n",
                  StatusByte::BssPowerUp,
                  4},
        EventCase{"MssCpuFault",
                  0,
                  eventId(kMss, 2),
                  {},
                  "Device map 1 : MSS CPU Fault Async event\n\n",
                  StatusByte::MssCpuFault,
                  1},
        EventCase{"EsmFault", 1, eventId(kMss, 3), words({0x10, 0x20}),
                  "Device map 2 : MSS ESM Fault Async event\n\nESM Grp1 Error = 0x10, ESM Grp2 Error = 0x20\n\n",
                  StatusByte::EsmFault, 2},
        EventCase{"EsmFaultWithOneWord", 1, eventId(kMss, 3), words({0x10}),
                  "Device map 2 : MSS ESM Fault Async event\n\nNULL payload!\n", StatusByte::EsmFault, 2},
        EventCase{"MssBootError",
                  3,
                  eventId(kMss, 5),
                  {},
                  "Device map 8 : MSS Boot Error Status Async event\n\n",
                  StatusByte::MssBootError,
                  8},
        EventCase{"LatentFault", 0, eventId(kMss, 6), words({0xA, 0xB}),
                  "Device map 1 : MSS Latent fault [0xa] [0xb] Async event\n\n", StatusByte::MssCpuFault, 0},
        EventCase{"LatentFaultWithoutPayload",
                  0,
                  eventId(kMss, 6),
                  {},
                  "Device map 1 : MSS Latent fault Async event\n\nNULL payload!\n",
                  StatusByte::MssCpuFault,
                  0},
        EventCase{"PeriodicTest", 0, eventId(kMss, 7), words({0x7}),
                  "Device map 1 : MSS periodic test [0x7] Async event\n\n", StatusByte::MssCpuFault, 0},
        EventCase{"RfError", 0, eventId(kMss, 8), words({0x3}),
                  "Device map 1 : MSS RF Error [0x3] Status Async event\n\n", StatusByte::MssCpuFault, 0},
        EventCase{"UnhandledMss",
                  0,
                  eventId(kMss, 9),
                  {},
                  "Unhandled Async Event msgId: 0x280, asyncSB:0x9  \n\n",
                  StatusByte::MssCpuFault,
                  0},
        EventCase{"BssCpuFault",
                  2,
                  eventId(kBss, 2),
                  {},
                  "Device map 4 : BSS CPU Fault Async event\n\n",
                  StatusByte::BssCpuFault,
                  4},
        EventCase{"BssEsmFault",
                  2,
                  eventId(kBss, 3),
                  {},
                  "Device map 4 : BSS ESM Fault Async event\n\n",
                  StatusByte::EsmFault,
                  0},
        EventCase{"RfInit", 1, eventId(kBss, 4), {}, "Device map 2 : RF-Init Async event\n\n", StatusByte::RfInit, 2},
        EventCase{"FrameStart",
                  3,
                  eventId(kBss, 11),
                  {},
                  "Device map 8 : Frame Start Async event\n\n",
                  StatusByte::FrameStarted,
                  8},
        EventCase{"MonitoringReportPrintsNothing", 1, eventId(kBss, 12), std::vector<std::uint8_t>(72, 9), "",
                  StatusByte::GpAdcReport, 2},
        EventCase{"CalMonTimeUnitFailReadsA16BitWord",
                  0,
                  eventId(kBss, 17),
                  {0x34, 0x12},
                  "Device map 1 : Cal Mon Time Unit Fail [0x1234] Async event\n\n",
                  StatusByte::RfInit,
                  0},
        EventCase{"RunTimeCalibrationReport", 0, eventId(kBss, 18), words({0x55}),
                  "Device map 1 : Run time Calibration Report [0x55] Async event\n\n", StatusByte::RfInit, 0},
        EventCase{"DigLatentFault", 0, eventId(kBss, 19), words({0x1}),
                  "Device map 1 : Dig Latent Fault report [0x1] Async event\n\n", StatusByte::RfInit, 0},
        EventCase{"DigPeriodicReport", 0, eventId(kBss, 22), words({0x2}),
                  "Device map 1 : Dig periodic report [0x2] Async event\n\n", StatusByte::RfInit, 0},
        EventCase{"UnhandledBss",
                  0,
                  eventId(kBss, 5),
                  {},
                  "Unhandled Async Event msgId: 0x80, asyncSB:0x5  \n\n",
                  StatusByte::RfInit,
                  0},
        EventCase{"LinkIrqTimeOut", 1, eventId(0x380, 0), words({static_cast<std::uint32_t>(-17)}),
                  "Device map 2 : HostIRQ polling timed out\n\n", StatusByte::RfInit, 0},
        EventCase{"LinkCrcMismatch", 1, eventId(0x380, 0), words({static_cast<std::uint32_t>(-6)}),
                  "Device map 2 : CRC mismatched in the received Async-Event msg\n\n", StatusByte::RfInit, 0},
        EventCase{"LinkChecksumMismatch", 1, eventId(0x380, 0), words({static_cast<std::uint32_t>(-7)}),
                  "Device map 2 : Checksum mismatched in the received msg\n\n", StatusByte::RfInit, 0},
        EventCase{"LinkOsIfError", 1, eventId(0x380, 0), words({static_cast<std::uint32_t>(-10)}),
                  "Device map 2 : mmWaveLink OS_IF error \n\n", StatusByte::RfInit, 0},
        EventCase{"LinkOtherCodePrintsNothing", 1, eventId(0x380, 0), words({static_cast<std::uint32_t>(-1)}), "",
                  StatusByte::RfInit, 0},
        EventCase{"LinkOtherSubBlockPrintsNothing", 1, eventId(0x380, 1), words({static_cast<std::uint32_t>(-17)}), "",
                  StatusByte::RfInit, 0},
        EventCase{"UnknownMessage",
                  2,
                  eventId(0x100, 3),
                  {},
                  "Device map 4 : Unhandled Async Event msgId: 0x100, asyncSB:0x3  \n\n",
                  StatusByte::RfInit,
                  0},
        EventCase{"ChipIndexAbove3",
                  5,
                  eventId(kMss, 1),
                  {},
                  "Can't Create DevMap: Invalid deviceIndex 5\nDevice map 0 : BSS Power Up Async event\n\n",
                  StatusByte::BssPowerUp,
                  0}),
    [](const testing::TestParamInfo<EventCase>& info) { return std::string(info.param.name); });

// Unlike the events in the table, this one takes a bit away: chip 2 has bit 0x04, and 0x0F without
// it is 0x0B. Were the other bits cleared too, chips that still stream would count as finished.
TEST(AsyncEventBits, FrameEndClearsOnlyItsOwnChip)
{
    resetFrontendState();
    setStatusBits(StatusByte::FrameStarted, 0x0F);
    testing::internal::CaptureStdout();
    MMWL_asyncEventCallback(2, eventId(kBss, 15), 0, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Device map 4 : Frame End Async event\n\n");
    EXPECT_EQ(readStatus(StatusByte::FrameStarted), 0x0B);
}

TEST(AsyncEventBits, TheMonitoringReportKeepsItsPayloadAndAShortOneReadsNothing)
{
    resetFrontendState();
    std::vector<std::uint8_t> report(72);
    for (std::size_t i = 0; i < report.size(); ++i) {
        // Each byte holds its own index, so a copy that is shifted or cut short differs from the
        // original.
        report[i] = static_cast<std::uint8_t>(i);
    }
    MMWL_asyncEventCallback(0, eventId(kBss, 12), 72, report.data());
    EXPECT_EQ(std::memcmp(frontendState().status.monitoringReport, report.data(), 72), 0);

    testing::internal::CaptureStdout();
    // Filled with a value that does not occur in the first report, whose bytes run from 0 to 71; a
    // partial copy of these 10 bytes would be visible below.
    const std::vector<std::uint8_t> shortReport(10, 0xEE);
    MMWL_asyncEventCallback(0, eventId(kBss, 12), 10, shortReport.data());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "NULL payload!\n");
    // The short report must leave the stored one whole, including its first 10 bytes.
    EXPECT_EQ(std::memcmp(frontendState().status.monitoringReport, report.data(), 72), 0);
}

// A BSS fault ends only those waits whose map contains the faulty chip; waits for other chips go
// on as usual.
TEST(AsyncEventBits, AWaitIncludingAChipWithABssFaultGivesUpAtOnce)
{
    resetFrontendState();
    testing::internal::CaptureStdout();
    // Chip 3 faults, which sets bit 0x08. The capture around the call just keeps the event's line
    // out of the test output.
    MMWL_asyncEventCallback(3, eventId(kBss, 2), 0, nullptr);
    testing::internal::GetCapturedStdout();
    // Map 0x0C is chips 2 and 3, and neither has powered up. Because chip 3 has faulted, the
    // answer must be false without using up the large limit of 100000.
    EXPECT_FALSE(waitForStatusBits(StatusByte::BssPowerUp, 0x0C, 100000));
    // Chip 2 now reports its power-up. A wait for 0x04 alone leaves out the faulty chip 3 and
    // succeeds even with a limit of 1, although the fault bit is still set.
    setStatusBits(StatusByte::BssPowerUp, 0x04);
    EXPECT_TRUE(waitForStatusBits(StatusByte::BssPowerUp, 0x04, 1));
}

}  // namespace
