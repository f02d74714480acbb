// The function table, its fan-out and the CRC callback, over the simulated chips.

#include "chip_client/mmwl_function_table.h"
#include "chip_client/frontend_state.h"
#include "chip_client/mmwl_callbacks.h"
#include "platform/mmwavelink/chip_link_harness.h"
#include "support/case_name.h"

#include <mmwavelink/mmwl_api.h>
#include <mmwavelink/mmwl_errors.h>
#include <mmwavelink/mmwl_message.h>

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using kelvaro::sim::CascadeFaults;

// All four chips booted and known to the library, their events going to the front end's callback.
class TableOnSimChips : public testing::Test {
protected:
    explicit TableOnSimChips(const CascadeFaults& faults = {}) : link(faults) {}

    void SetUp() override
    {
        resetFrontendState();
        // The sink has to be set before the boot, or the MssPowerUp bits awaited at the end of
        // SetUp could be missed.
        link.setEventSink(MMWL_asyncEventCallback);
        link.bootChips();
        // The library is powered on with the master before the slaves, 0x0E, are added. A failed
        // ASSERT in SetUp keeps the test body from running.
        ASSERT_EQ(rlDevicePowerOn(1, link.callbacks(200, 1)), kMmwlOk);
        ASSERT_EQ(rlDeviceAddDevices(0x0E), kMmwlOk);
        ASSERT_TRUE(waitForStatusBits(StatusByte::MssPowerUp, 0x0F, 2000));
    }

    ChipLinkHarness link;
};

TEST(FunctionTable, HasEverySlotFilled)
{
    for (MmwlRecordCall call : gMmwlFunctionTable.record) {
        EXPECT_NE(call, nullptr);
    }
    for (MmwlMapCall call : gMmwlFunctionTable.map) {
        EXPECT_NE(call, nullptr);
    }
    for (MmwlCountedCall call : gMmwlFunctionTable.counted) {
        EXPECT_NE(call, nullptr);
    }
    // The low 16 bits of a call's value are the slot within its array, and the top four bits
    // choose the array.
    EXPECT_EQ(gMmwlFunctionTable.map[static_cast<int>(MmwlCall::DeviceRfStart) & 0xFFFF], rlDeviceRfStart);
    EXPECT_EQ(gMmwlFunctionTable.counted[static_cast<int>(MmwlCall::DeviceFileDownload) & 0xFFFF],
              MMWL_fileDownloadThunk);
    // GetProfileConfig therefore means array 2, the counted one, slot 6.
    EXPECT_EQ(static_cast<std::uint32_t>(MmwlCall::GetProfileConfig), (2u << 28) | 6u);
}

TEST(FunctionTable, AFanOutOverNoChipCallsNothing)
{
    // The library is not initialised: any call would fail.
    EXPECT_EQ(fanOutMap(MmwlCall::DeviceRfStart, 0), 0);
    // With an empty map the null record is never handed to an entry point.
    EXPECT_EQ(MMWL_dispatch(static_cast<std::uint32_t>(MmwlCall::SetChannelConfig), 0, nullptr, 0), 0);
}

TEST(FunctionTable, AnIdOutsideTheThreeArraysGivesMinusOnePerChip)
{
    // Array number 3 does not exist. The map 0x05 names two chips, and combining their two -1
    // results by OR still gives -1.
    EXPECT_EQ(MMWL_dispatch(3u << 28, 0x05, nullptr, 0), -1);
    // 88 has array number 0 and lies past the end of the record array; the next call does the same
    // with slot 6 of the map array.
    EXPECT_EQ(MMWL_dispatch(88, 0x01, nullptr, 0), -1);
    EXPECT_EQ(MMWL_dispatch((1u << 28) | 6u, 0x01, nullptr, 0), -1);
}

TEST_F(TableOnSimChips, DispatchReachesEveryChipOfTheMapThroughEachArray)
{
    ProfileConfig profile{};
    profile.profileId = 2;
    profile.rxGain = 158;
    EXPECT_EQ(MMWL_dispatch(static_cast<std::uint32_t>(MmwlCall::SetProfileConfig), 0x0F, &profile, 1), 0);
    // Reads one chip at a time into a fresh record, so neither a neighbour's answer nor a leftover
    // value can make a chip pass.
    for (DeviceMap m : {1, 2, 4, 8}) {
        ProfileConfig back{};
        // For this slot the 16-bit argument selects the profile, so the 2 matches the profileId
        // written above.
        EXPECT_EQ(gMmwlFunctionTable.counted[6](m, 2, &back), 0);
        EXPECT_EQ(back.rxGain, 158) << "map " << int(m);
    }
    EXPECT_EQ(MMWL_dispatch(static_cast<std::uint32_t>(MmwlCall::DeviceRfStart), 0x0A, nullptr, 0), 0);
    EXPECT_TRUE(waitForStatusBits(StatusByte::BssPowerUp, 0x0A, 2000));
    // 0x0A starts chips 1 and 3; the mask 0x05 covers chips 0 and 2, which must not have started.
    EXPECT_EQ(readStatus(StatusByte::BssPowerUp) & 0x05, 0);
}

TEST_F(TableOnSimChips, TheChipSlotsRemoveAndAddChips)
{
    ChannelConfig config{0xF, 0x5, 1, 0};
    EXPECT_EQ(fanOutMap(MmwlCall::DeviceRemoveDevices, 0x04), kMmwlOk);
    // A removed chip is unknown to the library, so the command fails until the chip is added
    // again, after which the same record is accepted.
    EXPECT_EQ(fanOutRecord(MmwlCall::SetChannelConfig, 0x04, &config), kMmwlErrNotInitialised);
    EXPECT_EQ(fanOutMap(MmwlCall::DeviceAddDevices, 0x04), kMmwlOk);
    EXPECT_EQ(fanOutRecord(MmwlCall::SetChannelConfig, 0x04, &config), kMmwlOk);
}

// Marks rows whose entry point sends nothing to a chip; the walk then expects an empty list of
// messages.
constexpr int kNoCommand = -1;
// Also the size of the dynamic chirp arrays below, so the count passed to an entry point never
// exceeds the pointers it can read.
constexpr std::uint16_t kCount = 2;
// The one chip the walk calls each slot for.
constexpr int kChip = 2;
// Bit 2, so the map is 4.
constexpr DeviceMap kChipMap = 1u << kChip;

// Arguments every slot takes: zeroed records, as many as the count asks for, a download chunk with a length
// and, for the dynamic chirps, pointers to zeroed records.
struct SlotArguments {
    // 8192 words of 8 bytes give 65536 zeroed bytes, aligned for 64-bit fields.
    std::vector<std::uint64_t> records = std::vector<std::uint64_t>(8192);
    FileDownloadChunk chunk{64, {}};
    DynChirpConfig dynChirps[kCount] = {};
    // These point into the same object, so it is used where it is built; a copy would still refer
    // to the chirps of the original.
    DynChirpConfig* dynChirpPointers[kCount] = {&dynChirps[0], &dynChirps[1]};
};

// Chooses the argument by record type at compile time. The map commands pass void and get the
// zeroed records, which their entry points do not take.
template <typename Record>
void* argumentsFor(SlotArguments& arguments)
{
    if constexpr (std::is_same_v<Record, DynChirpConfig*>) {
        return arguments.dynChirpPointers;
    } else if constexpr (std::is_same_v<Record, FileDownloadChunk>) {
        return &arguments.chunk;
    } else {
        return arguments.records.data();
    }
}

struct SlotRow {
    const char* what;
    MmwlCall call;
    int command;
    // A function and not a stored pointer, since the rows are constant and shared while each test
    // builds its own arguments.
    void* (*arguments)(SlotArguments&);
    // The row's entry point itself, with the arguments the table hands over.
    std::int32_t (*callDirectly)(DeviceMap map, void* data, std::uint16_t count);
};

// GoogleTest finds this overload and shows the row's name in messages instead of its raw bytes.
void PrintTo(const SlotRow& row, std::ostream* out)
{
    *out << row.what;
}

// Each macro turns one kind of entry in the command list into a row, so a command added to the
// list is tested without an edit here. The lambdas capture nothing and so convert to plain
// function pointers; they also even out the argument order, as the download entry point takes its
// count last and the counted ones take it before the record.
const SlotRow kSlotRows[] = {
#define MMWL_RECORD_COMMAND(slot, entryPoint, Name, id, Record, body)         \
    {"slot " #slot " " #entryPoint, MmwlCall::Name, id, argumentsFor<Record>, \
     [](DeviceMap map, void* data, std::uint16_t) { return entryPoint(map, static_cast<Record*>(data)); }},
#define MMWL_MAP_COMMAND(slot, entryPoint, Name, id)                        \
    {"slot " #slot " " #entryPoint, MmwlCall::Name, id, argumentsFor<void>, \
     [](DeviceMap map, void*, std::uint16_t) { return entryPoint(map); }},
#define MMWL_MAP_NO_COMMAND(slot, entryPoint, Name)                                 \
    {"slot " #slot " " #entryPoint, MmwlCall::Name, kNoCommand, argumentsFor<void>, \
     [](DeviceMap map, void*, std::uint16_t) { return entryPoint(map); }},
#define MMWL_COUNTED_COMMAND(slot, entryPoint, Name, id, Record, body)        \
    {"slot " #slot " " #entryPoint, MmwlCall::Name, id, argumentsFor<Record>, \
     [](DeviceMap map, void* data, std::uint16_t count) {                     \
         return entryPoint(map, count, static_cast<Record*>(data));           \
     }},
#define MMWL_DOWNLOAD_COMMAND(slot, entryPoint, Name, id)                                \
    {"slot " #slot " " #entryPoint, MmwlCall::Name, id, argumentsFor<FileDownloadChunk>, \
     [](DeviceMap map, void* data, std::uint16_t count) {                                \
         return entryPoint(map, static_cast<FileDownloadChunk*>(data), count);           \
     }},
#include <mmwavelink/mmwl_command_list.h>
};

// What a chip received, one line a message.
std::string describe(const std::vector<mmwl::MessageHeader>& received)
{
    std::ostringstream out;
    for (const mmwl::MessageHeader& h : received) {
        // Hex applies to the message ID only; the switch back to decimal keeps the later numbers
        // readable. Chunk indexes start at 0 and are printed from 1.
        out << "command 0x" << std::hex << h.messageId << std::dec
            << (h.messageClass == mmwl::MessageClass::Get ? " get" : " set") << " key " << h.subBlock << " chunk "
            << int(h.chunkIndex) + 1 << "/" << int(h.chunkCount) << " record " << h.recordLength << " payload "
            << h.payloadLength << "\n";
    }
    return out.str();
}

class EverySlot : public TableOnSimChips, public testing::WithParamInterface<SlotRow> {};

// Called through the table for one chip, a slot reaches its row's entry point: that chip alone receives
// what the entry point called directly sends, and every message carries the row's command.
TEST_P(EverySlot, ReachesItsEntryPointAndTheChipReceivesItsCommand)
{
    const SlotRow& row = GetParam();
    SlotArguments arguments;
    void* data = row.arguments(arguments);
    // The slots without a command add and remove chips; adding a chip twice would open it twice, so each of
    // their calls starts from a removed chip.
    const auto startFromARemovedChip = [&] {
        // Applies to both the adding and the removing slot, so the table call and the direct call
        // begin from the same state.
        if (row.command == kNoCommand) {
            ASSERT_EQ(rlDeviceRemoveDevices(kChipMap), kMmwlOk);
        }
    };

    startFromARemovedChip();
    // The result is not compared, as zeroed arguments are enough to see which messages go out.
    MMWL_dispatch(static_cast<std::uint32_t>(row.call), kChipMap, data, kCount);
    std::vector<mmwl::MessageHeader> throughTable[kMaxChips];
    for (int chip = 0; chip < kMaxChips; ++chip) {
        // The messages of every chip are taken before the direct call, so that the second list
        // holds only what that call sent.
        throughTable[chip] = link.takeCommandsReceived(chip);
    }
    startFromARemovedChip();
    row.callDirectly(kChipMap, data, kCount);
    const std::vector<mmwl::MessageHeader> direct = link.takeCommandsReceived(kChip);

    for (int chip = 0; chip < kMaxChips; ++chip) {
        if (chip != kChip) {
            EXPECT_EQ(describe(throughTable[chip]), "") << "chip " << chip << " is not in the map";
        }
    }
    const std::vector<mmwl::MessageHeader>& received = throughTable[kChip];
    EXPECT_EQ(received.empty(), row.command == kNoCommand) << describe(received);
    // Comparing the text form checks order, chunking and lengths together, and a failure shows
    // both lists in full.
    EXPECT_EQ(describe(received), describe(direct));
    for (const mmwl::MessageHeader& header : received) {
        EXPECT_EQ(header.messageId, row.command) << describe(received);
    }
}

INSTANTIATE_TEST_SUITE_P(CommandList, EverySlot, testing::ValuesIn(kSlotRows), caseName<SlotRow>);

class TableWithFailingChips : public TableOnSimChips {
protected:
    static CascadeFaults faults()
    {
        CascadeFaults f{};
        // Chips 1 and 3 each answer one command with an error, while chips 0 and 2 answer
        // normally.
        f[1].errorReply = 1;
        f[3].errorReply = 1;
        return f;
    }
    TableWithFailingChips() : TableOnSimChips(faults()) {}
};

TEST_F(TableWithFailingChips, TheResultIsTheOrOfTheChipsResultsAndEveryChipIsCalled)
{
    ChannelConfig config{0xF, 0x5, 1, 0};
    // Two equal statuses combined by OR with two zeros leave the status unchanged. Had the fan-out
    // stopped at chip 1, the error of chip 3 would still be armed and the second round would fail.
    EXPECT_EQ(fanOutRecord(MmwlCall::SetChannelConfig, 0x0F, &config), kelvaro::sim::kSimErrorStatus);
    // Each failing chip took its one error: the next round succeeds everywhere.
    EXPECT_EQ(fanOutRecord(MmwlCall::SetChannelConfig, 0x0F, &config), 0);
}

TEST(CrcCallback, WritesTheLowBytesOfTheWidthItsTypeNames)
{
    const std::uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    // Types 0, 1 and 2 stand for 2, 4 and 8 bytes. Types 3 and 200 check that larger numbers are
    // handled like type 2.
    const struct {
        std::uint8_t type;
        int bytes;
        std::uint64_t crc;
    } cases[] = {
        {0, 2, 0x29B1},
        {1, 4, 0xCBF43926},
        {2, 8, 0xE4FFBEA588933790},
        {3, 8, 0xE4FFBEA588933790},
        {200, 8, 0xE4FFBEA588933790},
    };
    for (const auto& c : cases) {
        std::uint8_t out[12];
        // The buffer is longer than the widest result and filled with a pattern, so a write past
        // the expected width shows up.
        std::memset(out, 0xAA, sizeof out);
        EXPECT_EQ(MMWL_crcCallback(digits, sizeof digits, c.type, out), 0);
        for (int i = 0; i < c.bytes; ++i) {
            // The lowest byte comes first: for type 0, 0x29B1 is stored as 0xB1 and then 0x29.
            EXPECT_EQ(out[i], static_cast<std::uint8_t>(c.crc >> (8 * i))) << "type " << int(c.type) << " byte " << i;
        }
        for (int i = c.bytes; i < 12; ++i) {
            EXPECT_EQ(out[i], 0xAA) << "type " << int(c.type) << " wrote byte " << i;
        }
    }
}

}  // namespace
