/*
 * Drives the chips' reset lines through an I2C port expander. rlsOpenBoardControl leaves the bus
 * descriptor in the shared PortState, rlsFullReset sends its register writes through that
 * descriptor, and rlsCloseBoardControl closes and zeroes it. Zero stands for a closed bus, so the
 * open has to come before a reset. A complete reset takes two calls for the same chip, one that
 * asserts the line and a later one with phase 1 that releases it.
 */
#include "board/board_wiring.h"
#include "port/rls_port.h"
#include "port_state.h"

#include <cstdio>

namespace {

bool writeExpander(std::uint8_t reg, std::uint8_t value)
{
    PortState& state = portState();
    const std::uint8_t command[2] = {reg, value};
    // Register number and value travel in one two-byte transfer; a shorter count is a failure like
    // an error.
    if (state.board->writeI2c(state.i2cDescriptor, command, sizeof command) == 2) {
        return true;
    }
    std::puts("Failed to write to the i2c bus.");
    return false;
}

}  // namespace

int32_t rlsOpenBoardControl(void)
{
    PortState& state = portState();
    std::printf("Opening I2C device: %s\n", kI2cDevice);
    const int descriptor = state.board->openI2c(kI2cDevice);
    if (descriptor <= 0) {
        std::printf("Failed to open the I2C bus device.");
        state.i2cDescriptor = 0;
        return -1;
    }
    // Stored before the slave is selected, so that rlsCloseBoardControl can still close the bus
    // when the selection fails.
    state.i2cDescriptor = descriptor;
    if (!state.board->selectI2cSlave(descriptor, kExpanderAddress)) {
        std::puts("Failed to acquire bus access and/or talk to slave.");
        return -1;
    }
    return 0;
}

int32_t rlsCloseBoardControl(void)
{
    PortState& state = portState();
    if (state.i2cDescriptor != 0) {
        state.board->closeI2c(state.i2cDescriptor);
        state.i2cDescriptor = 0;
    }
    return 0;
}

int32_t rlsFullReset(DeviceContext* context, uint8_t phase)
{
    if (context == nullptr) {
        return -7;
    }
    if (portState().i2cDescriptor == 0) {
        std::puts("Error: I2C Board Control Handle is zero!");
        return -1;
    }
    const uint8_t index = context->deviceIndex;
    std::printf("Full Reset for Device: %hhu...\n", index);
    // Both direction registers are written on each call, so no reset depends on an earlier one
    // having set up the expander.
    if (!writeExpander(kExpanderDirectionPort0, kExpanderDirectionValue0) ||
        !writeExpander(kExpanderDirectionPort1, kExpanderDirectionValue1)) {
        return -2;
    }
    if (index >= kChipCount) {
        std::printf("Invalid device index: %hhu\n", index);
        return -2;
    }
    // Releasing drives the whole port high, which also releases the other chip on the same register.
    const ExpanderResetPin& pin = kExpanderResetPins[index];
    // The lines are active low, and any phase other than 1 asserts. For a pin bit of 0x04 the
    // value is 0xFF & ~0x04 = 0xFB: that one line low, the rest high.
    const std::uint8_t value = phase == 1 ? 0xFF : static_cast<std::uint8_t>(0xFF & ~pin.bit);
    if (phase == 1) {
        std::printf("|Pull Device [%hhu] out of RESET with cmd[1]: %02X\n", index, value);
    } else {
        std::printf("|RESET Device [%hhu] with cmd[1]: %02X\n", index, value);
    }
    std::printf("|Write cmd: 0x%x 0x%x\n", pin.outputRegister, value);
    if (!writeExpander(pin.outputRegister, value)) {
        return -2;
    }
    // Holds the new level for about 5 ms in both phases, so an immediate release still leaves a
    // reset pulse of that length.
    rlsDelayMs(5);
    return 0;
}
