/*
 * Checks the SPI link that the chips share: opening, word transfers, error codes and closing.
 * rlsCommIfOpen returns the chip's context, which the read, write and close calls take; the first
 * open also opens the device, and later ones only move the chip select. Fake chips hand out queued
 * words and record written ones, so a test sees what crossed the wire and which chip got it, while
 * switches on board force failures. State decides the result: a transfer before any open fails,
 * but after the first close it is skipped and returns 0.
 */
#include "port_fixture.h"

#include <atomic>
#include <thread>

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;
using Word = FakeChip::Word;

class PortSpi : public PortTest {};

TEST_F(PortSpi, FirstOpenSetsUpTheLinkAndSelectsTheChip)
{
    CaptureStdout();
    void* link = rlsCommIfOpen(2);
    const std::string out = GetCapturedStdout();
    EXPECT_EQ(link, context(2));
    EXPECT_TRUE(board.spiOpen());
    EXPECT_EQ(board.selectedChip(), 2);
    for (const char* line :
         {"[VER] mmWaveLink Studio Version: 1.1.5.4.22.11.18\r\n", "\n\n**** OPENING SPI DEVICE ****\n", "rlsOpenSpi\n",
          "SPI Device Handle: 30\n", "SPI mode = 0\n", "SPI bits per word = 16\n", "SPI max speed Hz = 3000000\n",
          "Setting Chip Select\n", "Comm Interfaces Opened Successfully\n"}) {
        EXPECT_TRUE(contains(out, line)) << line << "\n" << out;
    }

    // The second open finds the device open, so spiOpens stays at 1 and only the selected chip
    // changes.
    CaptureStdout();
    EXPECT_EQ(rlsCommIfOpen(0), context(0));
    EXPECT_TRUE(contains(GetCapturedStdout(), "SPI Port already Open and initalized\nSetting Chip Select\n"));
    EXPECT_EQ(board.spiOpens, 1);
    // Opening the device directly is refused while it is open, unlike the chip open above, which
    // accepts that.
    EXPECT_EQ(rlsOpenSpi(), -8);
    EXPECT_EQ(rlsCommIfOpen(4), nullptr);
}

TEST_F(PortSpi, WordsCrossTheWireWithTheirBytesExchanged)
{
    ASSERT_NE(rlsCommIfOpen(0), nullptr);
    ASSERT_NE(rlsCommIfOpen(2), nullptr);
    const std::uint8_t message[] = {0x12, 0x34, 0x56, 0x78};
    EXPECT_EQ(rlsCommIfWrite(context(2), message, 4), 4);
    // Each pair of bytes is swapped on its way out: 0x12 0x34 in memory becomes the word 0x34 0x12
    // on the wire. Reading swaps in the same way, so 0xAB 0xCD arrives as 0xCD 0xAB.
    EXPECT_EQ(chips[2].written(), (std::vector<Word>{{0x34, 0x12}, {0x78, 0x56}}));
    EXPECT_TRUE(chips[0].written().empty());

    chips[2].queueRead({0xAB, 0xCD});
    chips[2].queueRead({0x01, 0x02});
    std::uint8_t reply[4] = {};
    EXPECT_EQ(rlsCommIfRead(context(2), reply, 4), 4);
    EXPECT_EQ(std::vector<std::uint8_t>(reply, reply + 4), (std::vector<std::uint8_t>{0xCD, 0xAB, 0x02, 0x01}));

    // A length of zero succeeds and must not touch the buffer; the marker value shows that it did
    // not.
    std::uint8_t none[1] = {0x5A};
    EXPECT_EQ(rlsCommIfRead(context(2), none, 0), 0);
    EXPECT_EQ(rlsCommIfWrite(context(2), none, 0), 0);
    EXPECT_EQ(none[0], 0x5A);
}

// The polling thread reads a chip's message while the main thread opens the next chip.
TEST_F(PortSpi, OpeningAChipWaitsForAnotherChipsTransfer)
{
    ASSERT_NE(rlsCommIfOpen(0), nullptr);
    chips[0].queueRead({0x01, 0x02});
    chips[0].queueRead({0x03, 0x04});
    std::atomic<bool> reading{false};
    std::atomic<bool> release{false};
    // Holds the reader inside its transfer, before the first word. exchange() returns false only
    // once, so the second word passes without waiting.
    board.beforeWordRead = [&] {
        if (!reading.exchange(true)) {
            while (!release) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    };
    std::uint8_t reply[4] = {};
    std::thread reader([&] { EXPECT_EQ(rlsCommIfRead(context(0), reply, 4), 4); });
    // The open must not start before the read is under way, or it could finish first and the test
    // would show nothing.
    ASSERT_TRUE(eventually([&] { return reading.load(); }));
    std::atomic<bool> opened{false};
    std::thread opener([&] {
        rlsCommIfOpen(1);
        opened = true;
    });
    // Time for an open that does not wait to select its chip in the middle of the read.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(opened);
    // Has to come before the joins: the reader loops until release is set, and the opener waits
    // for the reader.
    release = true;
    reader.join();
    opener.join();
    // Both words came from chip 0, so the chip select did not move between them; chip 1 is
    // selected only after the read.
    EXPECT_EQ(std::vector<std::uint8_t>(reply, reply + 4), (std::vector<std::uint8_t>{0x02, 0x01, 0x04, 0x03}));
    EXPECT_EQ(board.selectedChip(), 1);
}

TEST_F(PortSpi, FailedTransfersGiveTheirCodes)
{
    ASSERT_NE(rlsCommIfOpen(1), nullptr);
    // One byte longer than the longest transfer in the table, which leaves room for the marker
    // after it.
    std::uint8_t buffer[5] = {1, 2, 3, 4, 5};
    // wordRead and wordWrite are what the board reports for each two-byte word: 2 is success, 1 a
    // short transfer, 0 nothing and -1 an error.
    struct Case {
        const char* what;
        int wordRead;
        int wordWrite;
        bool write;
        std::uint16_t length;
        int result;
        const char* message;
    };
    const Case cases[] = {
        {"odd-length read", 2, 2, false, 3, -4, "Read transfer error \n"},
        {"short word read", 1, 2, false, 4, -4, "Read transfer error \n"},
        {"read returning nothing", 0, 2, false, 4, -4, ""},
        {"failed read", -1, 2, false, 4, -4, ""},
        {"odd-length write", 2, 2, true, 3, -2, "Failed to write to the SPI bus.\n"},
        {"short word write", 2, 1, true, 4, -2, "Failed to write to the SPI bus.\n"},
        {"failed write", 2, -1, true, 4, -2, "Failed to write to the SPI bus.\n"},
    };
    for (const Case& c : cases) {
        board.spiWordReadResult = c.wordRead;
        board.spiWordWriteResult = c.wordWrite;
        // Marks the byte just past the length. With length 3 this is index 3, which a read rounded
        // up to two whole words would overwrite.
        buffer[c.length] = 0xEE;
        CaptureStdout();
        const int result =
            c.write ? rlsCommIfWrite(context(1), buffer, c.length) : rlsCommIfRead(context(1), buffer, c.length);
        const std::string out = GetCapturedStdout();
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_TRUE(contains(out, c.message)) << c.what << "\n" << out;
        EXPECT_EQ(buffer[c.length], 0xEE) << c.what << ": a byte beyond the length was touched";
    }
    // Back to success, so the -7 below can come only from the missing context.
    board.spiWordReadResult = 2;
    board.spiWordWriteResult = 2;
    EXPECT_EQ(rlsCommIfRead(nullptr, buffer, 2), -7);
    EXPECT_EQ(rlsCommIfWrite(nullptr, buffer, 2), -7);
}

TEST_F(PortSpi, ChipSelectFailureStopsTheTransfer)
{
    ASSERT_NE(rlsCommIfOpen(1), nullptr);
    rlsStopIrqPollingThread();  // closes the GPIO chip
    std::uint8_t buffer[2] = {};
    CaptureStdout();
    // Selecting the chip needs the GPIO lines, so each call stops before its first word, with the
    // same code as a failed transfer.
    EXPECT_EQ(rlsCommIfRead(context(1), buffer, 2), -4);
    EXPECT_EQ(rlsCommIfWrite(context(1), buffer, 2), -2);
    EXPECT_TRUE(contains(GetCapturedStdout(), "Error setting SPI Device\n"));
    EXPECT_TRUE(chips[1].written().empty());
}

TEST_F(PortSpi, TransfersBeforeAnyOpenFail)
{
    std::uint8_t buffer[2] = {};
    // Nothing has been opened, and these are errors; a link that was opened and then closed gives
    // 0 instead.
    EXPECT_EQ(rlsCommIfRead(context(0), buffer, 2), -4);
    EXPECT_EQ(rlsCommIfWrite(context(0), buffer, 2), -2);
}

TEST_F(PortSpi, AfterTheFirstCloseEveryTransferIsSkipped)
{
    for (std::uint8_t chip = 0; chip < 4; ++chip) {
        ASSERT_NE(rlsCommIfOpen(chip), nullptr);
    }
    CaptureStdout();
    // Only chip 3 closes, yet the loop below expects the transfers of all four to be skipped.
    EXPECT_EQ(rlsCommIfClose(context(3)), 0);
    EXPECT_EQ(GetCapturedStdout(), "rlsCloseSpi\n");
    std::uint8_t buffer[2] = {1, 2};
    for (std::uint8_t chip = 0; chip < 4; ++chip) {
        EXPECT_EQ(rlsCommIfWrite(context(chip), buffer, 2), 0);
        EXPECT_EQ(rlsCommIfRead(context(chip), buffer, 2), 0);
        EXPECT_TRUE(chips[chip].written().empty());
    }
    // A missing context gives -7 on an open link, but here the closed state decides before the
    // context is looked at.
    EXPECT_EQ(rlsCommIfWrite(nullptr, buffer, 2), 0) << "the closed link is checked first";
}

// The link stays open until every chip that opened it has closed it.
TEST_F(PortSpi, TheDeviceClosesWithTheLastOpenedChip)
{
    for (int chipCount : {1, 2, 4}) {
        ASSERT_EQ(rlsUseBoard(board), 0);
        ASSERT_EQ(rlsOpenGPIO(), 0);
        for (int chip = 0; chip < chipCount; ++chip) {
            ASSERT_NE(rlsCommIfOpen(static_cast<std::uint8_t>(chip)), nullptr);
        }
        for (int chip = 0; chip < chipCount; ++chip) {
            // Checked before each close: with 4 chips the device must still be open after three
            // closes and shut after the fourth.
            EXPECT_TRUE(board.spiOpen()) << chipCount << " chips, close " << chip;
            rlsCommIfClose(context(static_cast<std::uint8_t>(chip)));
        }
        EXPECT_FALSE(board.spiOpen()) << chipCount << " chips";
        // One close more than there were opens must do no harm to the count of users or reopen the
        // device.
        rlsCommIfClose(context(0));
        EXPECT_FALSE(board.spiOpen()) << "an extra close";
    }
}

TEST_F(PortSpi, AFailedOpenLeavesTheChipOut)
{
    board.failSpiOpen = true;
    // Enabled, and given a handler below, so that the failed open has something to undo: both must
    // be cleared afterwards.
    ASSERT_EQ(rlsEnableDevice(1), 0);
    // The handler starts the polling thread, whose first line may come at any time from here on: capture it
    // too, and take it out, so that the open's lines are checked as one block.
    CaptureStdout();
    ASSERT_EQ(rlsRegisterInterruptHandler(
                  1, [](std::uint8_t, void*) {}, nullptr),
              0);
    EXPECT_EQ(rlsCommIfOpen(1), nullptr);
    std::string out = GetCapturedStdout();
    const std::string workerLine = "**** Starting rlsHostIrqWorker\n";
    const std::size_t worker = out.find(workerLine);
    // The thread may not have printed its line yet, in which case there is nothing to take out.
    if (worker != std::string::npos) {
        out.erase(worker, workerLine.size());
    }
    EXPECT_TRUE(contains(out, "Could not open SPI device\nSPI Port Open error\nSetting Chip Select\n")) << out;
    EXPECT_TRUE(contains(out, "rlsCloseSpi\n")) << out;
    EXPECT_EQ(context(1)->enabled, 0);
    EXPECT_EQ(context(1)->irqHandler, nullptr);
    std::uint8_t buffer[2] = {};
    // Returns 0 and not -4, because the failed open went through the close and left the link in
    // its closed state.
    EXPECT_EQ(rlsCommIfRead(context(1), buffer, 2), 0);
}

}  // namespace
