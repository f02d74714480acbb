#pragma once
#include <cstdint>

namespace kelvaro::sim {

// What the simulated board sees of one simulated chip: its supply and reset pins, the SOP mode it
// latches when released from reset, its SPI slave port and its host-interrupt output.
//
// The board calls these from whichever thread drives the port (the main thread for SPI, the
// host-interrupt polling thread for hostIrqPending), so implementations are thread-safe.
class ChipEndpoint {
public:
    virtual ~ChipEndpoint() = default;

    // Called whenever the power line, the chip's reset bit on the expander or the SOP lines change.
    // The chip boots on the transition to powered, out of reset, with the SOP mode it sees then.
    virtual void setPins(bool powered, bool inReset, int sopMode) = 0;

    // One 16-bit SPI word while the chip is selected, the two bytes in the order they cross the
    // wire (after the port's byte exchange). A read clocks out the chip's next two bytes.
    virtual void spiWrite(const std::uint8_t word[2]) = 0;
    virtual void spiRead(std::uint8_t word[2]) = 0;

    // Level of the chip's host-interrupt output: true while it has a reply or event to be read.
    virtual bool hostIrqPending() const = 0;
};

}  // namespace kelvaro::sim
