/*
 * Checks that the port's functions fit the chip library's client callback record and still work
 * when called through it. The record is filled without casts, so a function whose signature does
 * not match its field stops the build. The test then opens, writes and closes one link using only
 * the record's pointers.
 */
#include "mmwavelink/mmwl_client.h"
#include "osi_services.h"
#include "port_fixture.h"

namespace {

// The chip library takes the port's functions into its client callback record as they are.
MmwlClientCallbacks portCallbacks()
{
    // Value initialisation leaves the fields that are not assigned below null or zero.
    MmwlClientCallbacks callbacks{};
    callbacks.commIfOpen = rlsCommIfOpen;
    callbacks.commIfRead = rlsCommIfRead;
    callbacks.commIfWrite = rlsCommIfWrite;
    callbacks.commIfClose = rlsCommIfClose;
    callbacks.lockObjCreate = osiLockObjCreate;
    callbacks.lockObjLock = osiLockObjLock;
    callbacks.lockObjUnlock = osiLockObjUnlock;
    callbacks.lockObjDelete = osiLockObjDelete;
    callbacks.syncObjCreate = osiSyncObjCreate;
    callbacks.syncObjWait = osiSyncObjWait;
    callbacks.syncObjSignal = osiSyncObjSignal;
    callbacks.syncObjDelete = osiSyncObjDelete;
    callbacks.spawn = osiSpawn;
    callbacks.deviceEnable = rlsEnableDevice;
    callbacks.deviceDisable = rlsDisableDevice;
    callbacks.maskHostIrq = rlsMaskHostIrq;
    callbacks.unmaskHostIrq = rlsUnmaskHostIrq;
    callbacks.waitIrqStatus = rlsWaitIrqStatus;
    callbacks.registerInterruptHandler = rlsRegisterInterruptHandler;
    callbacks.delayMs = rlsDelayMs;
    return callbacks;
}

class PortCallbacks : public PortTest {};

TEST_F(PortCallbacks, FillTheChipLibraryRecord)
{
    const MmwlClientCallbacks callbacks = portCallbacks();
    void* link = callbacks.commIfOpen(3);
    ASSERT_EQ(link, context(3));
    const std::uint8_t word[2] = {0x01, 0x02};
    EXPECT_EQ(callbacks.commIfWrite(link, word, 2), 2);
    // The pair 01 02 arrives at the chip as 02 01: the write swaps the two bytes of a word.
    EXPECT_EQ(chips[3].written(), (std::vector<FakeChip::Word>{{0x02, 0x01}}));
    EXPECT_EQ(callbacks.commIfClose(link), 0);
}

}  // namespace
