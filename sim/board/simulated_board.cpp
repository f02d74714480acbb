/*
 * Models the board as a set of line levels and expander registers that determine what each chip
 * sees. setGpioLine and writeI2c change this state and then call updatePins, which recomputes the
 * pins and informs the chips whose pins changed. SPI words go to the chip that the select lines
 * name at that moment. One mutex guards all state and stays held during calls into the chips, so a
 * chip must not call back into the board.
 */
#include "sim/board/simulated_board.h"

#include <cstring>

namespace kelvaro::sim {

namespace {

// A reset pin holds its chip in reset only while it is an output driven low; as an input it is pulled up.
bool resetAsserted(const std::array<std::uint8_t, 8>& expander, const ExpanderResetPin& pin)
{
    // The direction register lies four above its output register, so output register 2 pairs with
    // direction register 6. A set bit there means input.
    const std::uint8_t direction = expander[pin.outputRegister + 4u];
    return (direction & pin.bit) == 0 && (expander[pin.outputRegister] & pin.bit) == 0;
}

// The SOP mode the lines set, 0 for a combination the board does not use.
int sopModeOf(const std::array<int, SimulatedBoard::kLineCount>& lines)
{
    for (const SopLevels& mode : kSopModes) {
        if (lines[kSopLine0] == mode.line0 && lines[kSopLine1] == mode.line1 && lines[kSopLine2] == mode.line2) {
            return mode.mode;
        }
    }
    return 0;
}

}  // namespace

// Informs the chips unconditionally, because updatePins reports only changes and would stay silent
// if the starting pins equal the zeroed pins_.
SimulatedBoard::SimulatedBoard(const std::array<ChipEndpoint*, kChipCount>& chips) : chips_(chips)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (int chip = 0; chip < kChipCount; ++chip) {
        pins_[chip] = pinsOf(chip);
        if (chips_[chip] != nullptr) {
            chips_[chip]->setPins(pins_[chip].powered, pins_[chip].inReset, pins_[chip].sopMode);
        }
    }
}

// Reads lines_ and expander_ without locking, so the caller must hold mutex_.
SimulatedBoard::Pins SimulatedBoard::pinsOf(int chip) const
{
    return {lines_[kRadarPowerLine] == 1, resetAsserted(expander_, kExpanderResetPins[chip]), sopModeOf(lines_)};
}

// The caller holds mutex_. Comparing with the last reported pins keeps a chip from being told
// again when an unrelated line or register changes.
void SimulatedBoard::updatePins()
{
    for (int chip = 0; chip < kChipCount; ++chip) {
        const Pins pins = pinsOf(chip);
        if (pins != pins_[chip]) {
            pins_[chip] = pins;
            if (chips_[chip] != nullptr) {
                chips_[chip]->setPins(pins.powered, pins.inReset, pins.sopMode);
            }
        }
    }
}

// For callers that already hold mutex_; selectedChip is the locking variant. The enable line is
// active low. Bit 0 at 0 and bit 1 at 1 select chip 2.
int SimulatedBoard::selectedChipLocked() const
{
    if (lines_[kChipSelectEnableLine] != 0) {
        return -1;
    }
    return lines_[kChipSelectBit0Line] | (lines_[kChipSelectBit1Line] << 1);
}

// The chips speak 16-bit words in SPI mode 0; a link set up otherwise moves nothing they understand.
bool SimulatedBoard::spiLinkReady(int descriptor) const
{
    return spiOpen_ && descriptor == kSpiDescriptor && spiMode_ == kSpiMode && spiBitsPerWord_ == kSpiBitsPerWord;
}

// The board's own address serves as the handle, and it stops being accepted once the chip is
// closed.
bool SimulatedBoard::isGpioChip(void* chip) const
{
    return gpioOpen_ && chip == static_cast<const void*>(this);
}

void* SimulatedBoard::openGpioChip(const char* name)
{
    if (std::strcmp(name, kGpioChipName) != 0) {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // A single flag without a count: opening twice yields the same handle, and one close ends
    // both.
    gpioOpen_ = true;
    return this;
}

void SimulatedBoard::closeGpioChip(void* chip)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (isGpioChip(chip)) {
        gpioOpen_ = false;
    }
}

bool SimulatedBoard::setGpioLine(void* chip, unsigned line, int value, const char*)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!isGpioChip(chip) || line >= kLineCount) {
        return false;
    }
    // Reduced to 0 or 1 because pinsOf compares the power line with 1 and the chip number is
    // assembled from raw levels.
    lines_[line] = value != 0 ? 1 : 0;
    updatePins();
    return true;
}

bool SimulatedBoard::getGpioLine(void* chip, unsigned line, const char*, int& value)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!isGpioChip(chip) || line >= kLineCount) {
        return false;
    }
    value = lines_[line];
    // A chip drives its interrupt line, so its pending state replaces whatever level was stored
    // for that line.
    for (int i = 0; i < kChipCount; ++i) {
        if (line == kHostIrqLines[i]) {
            value = chips_[i] != nullptr && chips_[i]->hostIrqPending() ? 1 : 0;
        }
    }
    return true;
}

int SimulatedBoard::openSpi(const char* device)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The device is exclusive: a second open fails until closeSpi.
    if (std::strcmp(device, kSpiDevice) != 0 || spiOpen_) {
        return -1;
    }
    spiOpen_ = true;
    // Each open starts from default link settings, so values set before an earlier close do not
    // carry over.
    spiMode_ = 0;
    spiBitsPerWord_ = 8;
    return kSpiDescriptor;
}

void SimulatedBoard::closeSpi(int descriptor)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (descriptor == kSpiDescriptor) {
        spiOpen_ = false;
    }
}

bool SimulatedBoard::setSpiMode(int descriptor, std::uint8_t& mode)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!spiOpen_ || descriptor != kSpiDescriptor || mode > 3) {
        return false;
    }
    // Modes 0 to 3 are all accepted here; one other than kSpiMode shows up later, when transfers
    // return -1.
    spiMode_ = mode;
    return true;
}

bool SimulatedBoard::setSpiBitsPerWord(int descriptor, std::uint8_t& bits)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!spiOpen_ || descriptor != kSpiDescriptor) {
        return false;
    }
    spiBitsPerWord_ = bits;
    return true;
}

bool SimulatedBoard::setSpiMaxSpeed(int descriptor, std::uint32_t& hz)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The speed is checked but not kept, as it has no effect on the simulated transfers.
    return spiOpen_ && descriptor == kSpiDescriptor && hz > 0;
}

int SimulatedBoard::readSpiWord(int descriptor, std::uint8_t word[2])
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!spiLinkReady(descriptor)) {
        return -1;
    }
    const int selected = selectedChipLocked();
    if (selected < 0 || chips_[selected] == nullptr) {
        // Nobody drives the data line; it floats high.
        word[0] = 0xFF;
        word[1] = 0xFF;
    } else {
        chips_[selected]->spiRead(word);
    }
    return 2;
}

int SimulatedBoard::writeSpiWord(int descriptor, const std::uint8_t word[2])
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!spiLinkReady(descriptor)) {
        return -1;
    }
    const int selected = selectedChipLocked();
    // A word sent with no chip selected, or to an empty socket, vanishes, yet the transfer
    // succeeds.
    if (selected >= 0 && chips_[selected] != nullptr) {
        chips_[selected]->spiWrite(word);
    }
    return 2;
}

int SimulatedBoard::openI2c(const char* device)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (std::strcmp(device, kI2cDevice) != 0 || i2cOpen_) {
        return -1;
    }
    i2cOpen_ = true;
    // Forgets the address of an earlier session, so the slave has to be selected again after
    // opening.
    i2cAddress_ = 0;
    return kI2cDescriptor;
}

void SimulatedBoard::closeI2c(int descriptor)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (descriptor == kI2cDescriptor) {
        i2cOpen_ = false;
    }
}

bool SimulatedBoard::selectI2cSlave(int descriptor, int address)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!i2cOpen_ || descriptor != kI2cDescriptor) {
        return false;
    }
    // Any address is accepted; a wrong one is noticed only when writeI2c gets no acknowledgement.
    i2cAddress_ = address;
    return true;
}

// The expander takes (register, value) pairs; anything else, or another address, is not acknowledged.
int SimulatedBoard::writeI2c(int descriptor, const std::uint8_t* bytes, std::size_t length)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The length is tested before bytes[0] is read, so an empty write never touches the data.
    if (!i2cOpen_ || descriptor != kI2cDescriptor || i2cAddress_ != kExpanderAddress || length != 2 ||
        bytes[0] >= expander_.size()) {
        return -1;
    }
    // Registers 0 and 1 are the input ports and ignore writes.
    if (bytes[0] >= 2) {
        // Take a reset pin on register 2, bit 0x01, after power-up: writing 0xFE to register 6
        // makes it an output that is still high, and writing 0xFE to register 2 then puts the chip
        // in reset.
        expander_[bytes[0]] = bytes[1];
        updatePins();
    }
    return 2;
}

int SimulatedBoard::lineLevel(unsigned line) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A line outside the board reads as 0 instead of failing.
    return line < kLineCount ? lines_[line] : 0;
}

std::uint8_t SimulatedBoard::expanderRegister(std::uint8_t reg) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return reg < expander_.size() ? expander_[reg] : 0;
}

int SimulatedBoard::selectedChip() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return selectedChipLocked();
}

bool SimulatedBoard::spiOpen() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return spiOpen_;
}

bool SimulatedBoard::i2cOpen() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return i2cOpen_;
}

}  // namespace kelvaro::sim
