/*
 * Drives chip 3 through the callback record alone: opens its link, writes one word, whose bytes 01
 * 02 the chip receives as 02 01, and closes it.
 */
#include "port_callbacks.h"
#include "port_fixture.h"

namespace {

class PortCallbacks : public PortTest {};

TEST_F(PortCallbacks, FillTheChipLibraryRecord)
{
    const MmwlClientCallbacks callbacks = portCallbacks();
    void* link = callbacks.commIfOpen(3);
    ASSERT_EQ(link, context(3));
    const std::uint8_t word[2] = {0x01, 0x02};
    EXPECT_EQ(callbacks.commIfWrite(link, word, 2), 2);
    EXPECT_EQ(chips[3].written(), (std::vector<FakeChip::Word>{{0x02, 0x01}}));
    EXPECT_EQ(callbacks.commIfClose(link), 0);
}

}  // namespace
