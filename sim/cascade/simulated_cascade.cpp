/*
 * Creates the chips with their faults and then the board over plain pointers to them. Since board_
 * is declared after chips_, it is destroyed first and its pointers never dangle.
 */
#include "sim/cascade/simulated_cascade.h"

namespace kelvaro::sim {

SimulatedCascade::SimulatedCascade(const CascadeFaults& faults)
{
    std::array<ChipEndpoint*, kChipCount> endpoints{};
    for (int i = 0; i < kChipCount; ++i) {
        chips_[static_cast<std::size_t>(i)] =
            std::make_unique<SimChip>(static_cast<std::uint8_t>(i), faults[static_cast<std::size_t>(i)]);
        endpoints[static_cast<std::size_t>(i)] = chips_[static_cast<std::size_t>(i)].get();
    }
    board_ = std::make_unique<SimulatedBoard>(endpoints);
}

}  // namespace kelvaro::sim
