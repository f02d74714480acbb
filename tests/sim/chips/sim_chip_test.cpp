// The simulated chips through the chip library: what they answer, the events
// they raise and the faults they can be told to show.

#include "platform/mmwavelink/chip_link_harness.h"

#include <mmwavelink/mmwl_api.h>
#include <mmwavelink/mmwl_errors.h>
#include <mmwavelink/mmwl_message.h>

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

namespace {

using kelvaro::sim::CascadeFaults;
using mmwl::eventId;

// An event is identified by message and sub-block together: both power-up events share the MSS
// message and differ only in the sub-block.
constexpr std::uint16_t kMssPowerUp = eventId(mmwl::kMssEventMessage, mmwl::kMssPowerUpEvent);
constexpr std::uint16_t kBssPowerUp = eventId(mmwl::kMssEventMessage, mmwl::kBssPowerUpEvent);
constexpr std::uint16_t kRfInit = eventId(mmwl::kBssEventMessage, mmwl::kRfInitEvent);
constexpr std::uint16_t kFrameStart = eventId(mmwl::kBssEventMessage, mmwl::kFrameStartEvent);
constexpr std::uint16_t kFrameEnd = eventId(mmwl::kBssEventMessage, mmwl::kFrameEndEvent);
constexpr std::uint16_t kBssCpuFault = eventId(mmwl::kBssEventMessage, mmwl::kCpuFaultEvent);

// Fixture for one cascade of four chips. TEST_F builds it with the default argument, so these
// tests run without faults; tests that need faults or several links create their own harness.
class SimChips : public testing::Test {
protected:
    explicit SimChips(const CascadeFaults& faults = {}) : link(faults) {}

    // Master on through power-on, the slaves added: every chip has announced its boot.
    void bringUp(std::uint8_t crcType = 1)
    {
        link.bootChips();
        // Device maps have one bit per chip: 1 is chip 0, and 0x0E is 2 + 4 + 8, chips 1 to 3. A
        // failed ASSERT leaves only bringUp, not the test that called it.
        ASSERT_EQ(rlDevicePowerOn(1, link.callbacks(200, crcType)), kMmwlOk);
        ASSERT_EQ(rlDeviceAddDevices(0x0E), kMmwlOk);
        for (std::uint8_t chip = 0; chip < 4; ++chip) {
            ASSERT_TRUE(link.waitForEvent(chip, kMssPowerUp, 2000)) << "chip " << int(chip);
        }
    }

    ChipLinkHarness link;
};

TEST_F(SimChips, BootAnnouncesItselfWithTheFiveWordPowerUpPayload)
{
    bringUp();
    for (const DeliveredEvent& e : link.events()) {
        if (e.eventId == kMssPowerUp) {
            // Five words of 4 bytes each.
            EXPECT_EQ(e.payload.size(), 20u) << "chip " << int(e.chip);
        }
    }
}

// Chip 1 is powered but held in reset, and chip 2 runs in SOP mode 5 instead of 4. Power-on still
// returns success for both, so a chip that did not boot shows only by its missing event.
TEST_F(SimChips, AChipHeldInResetOrBootedInAnotherSopModeStaysSilent)
{
    link.chip(1).setPins(true, true, 4);
    link.chip(2).setPins(true, false, 5);
    ASSERT_EQ(rlDevicePowerOn(0x06, link.callbacks(100, 1)), kMmwlOk);
    EXPECT_FALSE(link.waitForEvent(1, kMssPowerUp, 50));
    // One millisecond is enough here, as chip 2 was powered on with chip 1 and has already had the
    // 50 ms wait above.
    EXPECT_FALSE(link.waitForEvent(2, kMssPowerUp, 1));
}

TEST(SimChipLink, EveryCrcTypeCarriesCommandsAndReplies)
{
    for (std::uint8_t crcType : {0, 1, 2, 3}) {
        // Each CRC type gets a harness of its own, so no link state carries over from the previous
        // round.
        ChipLinkHarness fresh;
        fresh.bootChips();
        ASSERT_EQ(rlDevicePowerOn(1, fresh.callbacks(200, crcType)), kMmwlOk);
        ASSERT_TRUE(fresh.waitForEvent(0, kMssPowerUp, 2000)) << "CRC type " << int(crcType);
        ChannelConfig config{0xF, 0x5, 1, 0};
        EXPECT_EQ(rlSetChannelConfig(1, &config), kMmwlOk) << "CRC type " << int(crcType);
    }
}

TEST_F(SimChips, RfStartRfInitAndCalibrationRestoreRaiseTheirEventsAfterTheReply)
{
    bringUp();
    EXPECT_EQ(rlDeviceRfStart(0x0F), kMmwlOk);
    EXPECT_EQ(rlRfInit(0x02), kMmwlOk);
    CalibrationDataRecord calibration{};
    // Map 0x08 is chip 3. Restoring its calibration data raises the same event as the RF init sent
    // to chip 1, which is why both chips are awaited with kRfInit.
    EXPECT_EQ(rlCalibrationDataRestoreConfig(0x08, &calibration), kMmwlOk);
    for (std::uint8_t chip = 0; chip < 4; ++chip) {
        EXPECT_TRUE(link.waitForEvent(chip, kBssPowerUp, 1000)) << "chip " << int(chip);
    }
    EXPECT_TRUE(link.waitForEvent(1, kRfInit, 1000));
    EXPECT_TRUE(link.waitForEvent(3, kRfInit, 1000));
}

TEST_F(SimChips, GettersEchoWhatWasSetIncludingRecordsSplitIntoChunks)
{
    bringUp();
    ProfileConfig profiles[2] = {};
    profiles[0].profileId = 0;
    profiles[0].rampEndTime = 6000;
    profiles[1].profileId = 1;
    profiles[1].rxGain = 158;
    ASSERT_EQ(rlSetProfileConfig(0x04, 2, profiles), kMmwlOk);
    ProfileConfig readBack{};
    // Two profiles were sent in one call and only the one with id 1 is read back, so the
    // comparison also proves that the chip keeps them apart.
    ASSERT_EQ(rlGetProfileConfig(0x04, 1, &readBack), kMmwlOk);
    EXPECT_EQ(std::memcmp(&readBack, &profiles[1], sizeof readBack), 0);

    ChirpConfig chirps[2] = {};
    chirps[0] = {0, 9, 0, 0, 0, 0, 0, 0, 1};
    chirps[1] = {10, 19, 0, 0, 0, 0, 0, 0, 4};
    ASSERT_EQ(rlSetChirpConfig(0x04, 2, chirps), kMmwlOk);
    ChirpConfig got[20] = {};
    // Chirps are set as ranges, 0 to 9 and 10 to 19, but read back one record per chirp. Entries 9
    // and 10 lie on either side of the border between the ranges, and entry 19 carries its own
    // index as its start.
    ASSERT_EQ(rlGetChirpConfig(0x04, 0, 19, got), kMmwlOk);
    EXPECT_EQ(got[9].txEnable, 1);
    EXPECT_EQ(got[10].txEnable, 4);
    EXPECT_EQ(got[19].chirpStartIdx, 19);

    AdvFrameConfig frame{};
    frame.frameSeq.numOfSubFrames = 2;
    frame.frameSeq.numFrames = 7;
    frame.frameSeq.frameTrigDelay = 0x1234;
    ASSERT_EQ(rlSetAdvFrameConfig(0x04, &frame), kMmwlOk);
    AdvFrameConfig frameBack{};
    ASSERT_EQ(rlGetAdvFrameConfig(0x04, &frameBack), kMmwlOk);
    // Comparing the whole record also catches a chunk that is lost, shifted or out of order.
    EXPECT_EQ(std::memcmp(&frameBack, &frame, sizeof frame), 0);

    // 684 bytes: three chunks each way.
    CalibrationDataRecord stored{};
    ASSERT_EQ(rlCalibrationDataStoreConfig(0x04, &stored), kMmwlOk);
    // The last chunk names the total, 3, and its own number, which counts from 0 and is therefore
    // 2.
    EXPECT_EQ(stored.chunk[2].numOfChunk, 3);
    EXPECT_EQ(stored.chunk[2].chunkId, 2);

    std::uint8_t lut[kAdvChirpLutBytes];
    for (int i = 0; i < kAdvChirpLutBytes; ++i) {
        // The cast keeps the low byte, so entry 37 becomes 259 - 256 = 3.
        lut[i] = static_cast<std::uint8_t>(i * 7);
    }
    AdvChirpLutLoad load{100, kAdvChirpLutBytes};
    EXPECT_EQ(rlSetMultiAdvChirpLUTConfig(0x04, &load, lut), kMmwlOk);
}

// Sends three kinds of dynamic chirp record to chip 1 and checks that they change its chirp table
// only after the enable command, and that fields a record does not carry keep their earlier
// values.
TEST_F(SimChips, DynamicChirpRowsReachTheChirpTableOnlyWhenEnabled)
{
    bringUp();
    // Chirps 0 to 63 all with start frequency variation 5, idle time variation 6.
    ChirpConfig base{0, 63, 0, 0, 5, 0, 6, 0, 0};
    ASSERT_EQ(rlSetChirpConfig(0x02, 1, &base), kMmwlOk);

    // The first field selects the kind of row and the second the segment. Shape and frequency rows
    // hold three chirps each, so a segment covers 48 chirps and segment 1 begins at chirp 48. A
    // whole row describes one chirp, so segment 2 begins at 2 * 16 = 32.
    DynChirpConfig shape{0x10, 0, 0, {}};
    DynChirpConfig frequency{0x20, 1, 0, {}};
    DynChirpConfig perRow{0x00, 2, 0, {}};
    for (int r = 0; r < kDynChirpRows; ++r) {
        // Index within the segment of the first of the three chirps in row r; row 9 holds chirps
        // 27 to 29.
        const std::uint32_t k = 3u * static_cast<std::uint32_t>(r);
        // Profile 1, slope variation k, transmitter mask 5; and one word with bits beyond the fields.
        shape.chirpRow[r] = {(5u << 16) | (k << 8) | 1u, ((k + 1) << 8) | 1u, 0xFFF8FFF2u};
        // The third word also sets the nine bits above the 23-bit field. They must be cut off, so
        // chirp 50, the third word of row 0, reads as 2.
        frequency.chirpRow[r] = {k, k + 1, 0xFF800000u | (k + 2)};
        // One chirp per row: transmitter mask 2, slope 7 and profile 3 in the first word, the
        // start frequency in the second, ADC start 40 and idle time 30 in the third.
        perRow.chirpRow[r] = {(2u << 16) | (7u << 8) | 3u, 1000u + r, (40u << 16) | 30u};
    }
    // perRow stands last because chirps 32 to 47 are covered by shape as well, and the whole rows
    // are the values expected there.
    DynChirpConfig* records[3] = {&shape, &frequency, &perRow};
    ASSERT_EQ(rlDynamicChirpConfig(0x02, 3, records), kMmwlOk);

    ChirpConfig got[64] = {};
    ASSERT_EQ(rlGetChirpConfig(0x02, 0, 63, got), kMmwlOk);
    // Chirp 1 would show slope variation 1 if the shape record had already taken effect.
    EXPECT_EQ(got[1].freqSlopeVar, 0) << "applied before the enable";

    DynChirpEnable enable{};
    ASSERT_EQ(rlDynamicChirpEnable(0x02, &enable), kMmwlOk);
    ASSERT_EQ(rlGetChirpConfig(0x02, 0, 63, got), kMmwlOk);
    struct Case {
        int chirp;
        std::uint16_t profileId, freqSlopeVar, txEnable;
        std::uint32_t startFreqVar;
        std::uint16_t idleTimeVar, adcStartTimeVar;
    };
    // Chirps 2 and 29 both come from the word 0xFFF8FFF2. Its low four bits give profile 2, the
    // six slope bits are all set and give 0x3F, and the three transmitter bits from bit 16 are 0.
    // Start frequency 5 and idle time 6 remain from the base range, since shape rows do not carry
    // them.
    const Case cases[] = {
        // Segment 0 of 48 shape words: only the shape fields change.
        {0, 1, 0, 5, 5, 6, 0},
        {1, 1, 1, 0, 5, 6, 0},
        {2, 2, 0x3F, 0, 5, 6, 0},
        {29, 2, 0x3F, 0, 5, 6, 0},
        // Segment 1 of start frequencies, 23 bits each; segment 2 of 16 whole rows overrides chirps 32 to 47.
        {48, 0, 0, 0, 0, 6, 0},
        {50, 0, 0, 0, 2, 6, 0},
        {32, 3, 7, 2, 1000, 30, 40},
        {33, 3, 7, 2, 1001, 30, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("chirp " + std::to_string(c.chirp));
        const ChirpConfig& g = got[c.chirp];
        EXPECT_EQ(g.profileId, c.profileId);
        EXPECT_EQ(g.freqSlopeVar, c.freqSlopeVar);
        EXPECT_EQ(g.txEnable, c.txEnable);
        EXPECT_EQ(g.startFreqVar, c.startFreqVar);
        EXPECT_EQ(g.idleTimeVar, c.idleTimeVar);
        EXPECT_EQ(g.adcStartTimeVar, c.adcStartTimeVar);
    }
    // Chip 2 was sent none of these records, so its table must be untouched: chirp tables belong
    // to a single chip.
    ChirpConfig otherChip{};
    ASSERT_EQ(rlGetChirpConfig(0x04, 1, 1, &otherChip), kMmwlOk);
    EXPECT_EQ(otherChip.freqSlopeVar, 0);
}

TEST_F(SimChips, VersionsCarryTheLibraryVersionAndEveryChipHasItsOwnDieId)
{
    bringUp();
    DieId ids[4];
    for (std::uint8_t chip = 0; chip < 4; ++chip) {
        DeviceVersion version{};
        ASSERT_EQ(rlDeviceGetVersion(static_cast<DeviceMap>(1 << chip), &version), kMmwlOk);
        // The record starts out zeroed, so a nonzero major number can only come from the reply.
        EXPECT_NE(version.master.fwMajor, 0);
        EXPECT_NE(version.rf.fwMajor, 0);
        EXPECT_EQ(version.mmwavelink.major, 1);
        ASSERT_EQ(rlGetMsg17Sb3(static_cast<DeviceMap>(1 << chip), &ids[chip]), kMmwlOk);
        // Comparing with the earlier chips only covers each pair once, six pairs for four chips.
        for (std::uint8_t other = 0; other < chip; ++other) {
            EXPECT_NE(std::memcmp(&ids[chip], &ids[other], sizeof(DieId)), 0) << int(chip) << " vs " << int(other);
        }
    }
}

// Chip 0 gets a limited number of frames and runs out by itself; chip 1 gets 0 frames, which means
// it runs until it is stopped. The result of the stop command tells the two apart.
TEST_F(SimChips, FramesStartStopRunOutAndRestart)
{
    bringUp();
    FrameConfig frame{};
    frame.numFrames = 3;
    frame.framePeriodicity = 2000000;  // 10 ms in 5 ns units
    ASSERT_EQ(rlSetFrameConfig(0x01, &frame), kMmwlOk);
    FrameStartStop start{1, 0};
    FrameStartStop stop{0, 0};

    ASSERT_EQ(rlFrameStartStop(0x01, &start), kMmwlOk);
    EXPECT_TRUE(link.waitForEvent(0, kFrameStart, 1000));
    EXPECT_TRUE(link.waitForEvent(0, kFrameEnd, 1000));
    // The end event has been seen, so the three frames are over and the stop finds nothing to
    // stop.
    EXPECT_EQ(rlFrameStartStop(0x01, &stop), kMmwlStatusFrameAlreadyStopped);

    frame.numFrames = 0;
    ASSERT_EQ(rlSetFrameConfig(0x02, &frame), kMmwlOk);
    ASSERT_EQ(rlFrameStartStop(0x02, &start), kMmwlOk);
    EXPECT_TRUE(link.waitForEvent(1, kFrameStart, 1000));
    // Plain success, not the already-stopped status, shows that the chip was still running.
    EXPECT_EQ(rlFrameStartStop(0x02, &stop), kMmwlOk);
    EXPECT_TRUE(link.waitForEvent(1, kFrameEnd, 1000));
    ASSERT_EQ(rlFrameStartStop(0x02, &start), kMmwlOk);
    // Success again proves that the start after a stop really set the frames going.
    EXPECT_EQ(rlFrameStartStop(0x02, &stop), kMmwlOk);
}

TEST_F(SimChips, RemovalAndPowerOffSendNothingAndRemovedChipsTakeNoMoreCommands)
{
    bringUp();
    // Taken after bringUp, so the counts below show only what removal, commands and power-off add.
    const int written[4] = {link.wordsWritten(0), link.wordsWritten(1), link.wordsWritten(2), link.wordsWritten(3)};
    ASSERT_EQ(rlDeviceRemoveDevices(0x08), kMmwlOk);
    ChannelConfig config{};
    EXPECT_EQ(rlSetChannelConfig(0x08, &config), kMmwlErrNotInitialised);
    // The command to the removed chip is refused before a single word goes out on its link.
    EXPECT_EQ(link.wordsWritten(3), written[3]);
    EXPECT_EQ(rlSetChannelConfig(0x04, &config), kMmwlOk);
    const int afterCommand = link.wordsWritten(2);
    // Shows that a delivered command does raise the count, which gives meaning to the checks for
    // unchanged counts.
    EXPECT_GT(afterCommand, written[2]);
    ASSERT_EQ(rlDevicePowerOff(), kMmwlOk);
    EXPECT_EQ(link.wordsWritten(0), written[0]);
    EXPECT_EQ(link.wordsWritten(2), afterCommand);
    EXPECT_EQ(rlSetChannelConfig(0x01, &config), kMmwlErrNotInitialised);
}

TEST(SimChipFaultSwitches, EachFaultShowsOnlyOnItsChip)
{
    CascadeFaults faults{};
    std::string error;
    // Each item is a chip number and a fault name. One chip may have several: chip 0 loses its
    // frame start event and raises a CPU fault, chip 2 has both an error reply and no RF start
    // event.
    ASSERT_TRUE(kelvaro::sim::parseSimFaults(
        "1:no-boot,2:no-rf-start,3:no-rf-init,0:no-frame-start,2:error-reply,3:short-payload,0:bss-fault", faults,
        error))
        << error;
    ChipLinkHarness link(faults);
    link.bootChips();
    // Succeeds for all four chips although chip 1 never announces its boot.
    ASSERT_EQ(rlDevicePowerOn(0x0F, link.callbacks(100, 1)), kMmwlOk);
    EXPECT_TRUE(link.waitForEvent(0, kMssPowerUp, 1000));
    EXPECT_TRUE(link.waitForEvent(0, kBssCpuFault, 1000));
    EXPECT_TRUE(link.waitForEvent(2, kMssPowerUp, 1000));
    EXPECT_FALSE(link.waitForEvent(1, kMssPowerUp, 50));

    // The error reply is counted and used up by one command, so the same command succeeds the
    // second time. Even then the missing RF start event stays missing, as checked below.
    EXPECT_EQ(rlDeviceRfStart(0x04), kelvaro::sim::kSimErrorStatus);
    EXPECT_EQ(rlDeviceRfStart(0x04), kMmwlOk);
    EXPECT_EQ(rlRfInit(0x08), kMmwlOk);
    FrameStartStop start{1, 0};
    EXPECT_EQ(rlFrameStartStop(0x01, &start), kMmwlOk);
    // The three commands have already been answered, so this 50 ms wait also gives chips 3 and 0
    // time to raise an event; a millisecond each is then enough.
    EXPECT_FALSE(link.waitForEvent(2, kBssPowerUp, 50));
    EXPECT_FALSE(link.waitForEvent(3, kRfInit, 1));
    EXPECT_FALSE(link.waitForEvent(0, kFrameStart, 1));

    for (const DeliveredEvent& e : link.events()) {
        if (e.chip == 3 && e.eventId == kMssPowerUp) {
            // The short-payload fault leaves chip 3's power-up event without its usual 20 bytes.
            EXPECT_TRUE(e.payload.empty());
        }
    }
}

// Every switch of every chip, named, so that two cascades compare whole and a difference reads plainly.
std::string switches(const CascadeFaults& faults)
{
    std::ostringstream text;
    for (std::size_t chip = 0; chip < faults.size(); ++chip) {
        const kelvaro::sim::ChipFaults& f = faults[chip];
        text << "chip " << chip << ": noBoot " << f.noBoot << ", noRfStart " << f.noRfStart << ", noRfInit "
             << f.noRfInit << ", noFrameStart " << f.noFrameStart << ", noFrameEnd " << f.noFrameEnd << ", bssFault "
             << f.bssFault << ", loseReply " << f.loseReply << ", badCrc " << f.badCrc << ", errorReply "
             << f.errorReply << ", wrongReplyId " << f.wrongReplyId << ", shortPayload " << f.shortPayload << "\n";
    }
    return text.str();
}

TEST(SimFaultsSetting, EachNameSetsItsOwnSwitchOnItsChipAndNoOther)
{
    using kelvaro::sim::ChipFaults;
    // Pairs each fault name with the one change it should make. Lambdas without captures convert
    // to plain function pointers, which lets them sit in this table. Some faults are flags, others
    // count how often they strike, and naming one of those once sets it to 1.
    const struct {
        const char* name;
        void (*set)(ChipFaults&);
    } cases[] = {
        {"no-boot", [](ChipFaults& f) { f.noBoot = true; }},
        {"no-rf-start", [](ChipFaults& f) { f.noRfStart = true; }},
        {"no-rf-init", [](ChipFaults& f) { f.noRfInit = true; }},
        {"no-frame-start", [](ChipFaults& f) { f.noFrameStart = true; }},
        {"no-frame-end", [](ChipFaults& f) { f.noFrameEnd = true; }},
        {"lose-reply", [](ChipFaults& f) { f.loseReply = 1; }},
        {"bad-crc", [](ChipFaults& f) { f.badCrc = 1; }},
        {"error-reply", [](ChipFaults& f) { f.errorReply = 1; }},
        {"wrong-reply-id", [](ChipFaults& f) { f.wrongReplyId = 1; }},
        {"short-payload", [](ChipFaults& f) { f.shortPayload = 1; }},
        {"bss-fault", [](ChipFaults& f) { f.bssFault = true; }},
    };
    for (const auto& c : cases) {
        CascadeFaults faults{};
        std::string error;
        EXPECT_TRUE(kelvaro::sim::parseSimFaults(std::string("2:") + c.name, faults, error)) << c.name << ": " << error;
        CascadeFaults expected{};
        c.set(expected[2]);
        // Both sides list every switch of all chips, so a name that also touched another switch or
        // another chip would fail here.
        EXPECT_EQ(switches(faults), switches(expected)) << c.name;
    }
}

TEST(SimFaultsSetting, MalformedValuesAreRefusedWithTheirReason)
{
    // The reason is matched as a substring, leaving the rest of the message free. 10 must be
    // refused as a chip number, not read as chip 1 or chip 0.
    const struct {
        const char* text;
        const char* mentions;
    } cases[] = {
        {"4:no-boot", "chip 0 to 3"}, {"no-boot", "chip 0 to 3"},         {"0:no-boat", "unknown fault 'no-boat'"},
        {"0:no-boot,", "empty item"}, {"0:no-boot,,1:bad-crc", "chip 0"}, {"10:bad-crc", "chip 0 to 3"},
        {"0:", "unknown fault ''"},
    };
    for (const auto& c : cases) {
        CascadeFaults faults{};
        std::string error;
        EXPECT_FALSE(kelvaro::sim::parseSimFaults(c.text, faults, error)) << c.text;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << c.text << ": " << error;
    }
    CascadeFaults faults{};
    std::string error;
    ASSERT_TRUE(kelvaro::sim::parseSimFaults("0:lose-reply,0:lose-reply,3:bad-crc", faults, error));
    // Naming a counted fault twice adds up, so the chip is set to lose two replies.
    EXPECT_EQ(faults[0].loseReply, 2);
    EXPECT_EQ(faults[3].badCrc, 1);
    EXPECT_TRUE(kelvaro::sim::parseSimFaults("", faults, error));
}

}  // namespace
