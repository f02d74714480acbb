#pragma once

// The whole simulated front end: four chips with their faults on the simulated board.

#include "sim/board/simulated_board.h"
#include "sim/chips/sim_chip.h"
#include "sim/chips/sim_faults.h"

#include <array>
#include <memory>

namespace kelvaro::sim {

class SimulatedCascade {
public:
    explicit SimulatedCascade(const CascadeFaults& faults = {});

    SimulatedBoard& board() { return *board_; }
    SimChip& chip(int index) { return *chips_[static_cast<std::size_t>(index)]; }

private:
    std::array<std::unique_ptr<SimChip>, kChipCount> chips_;
    std::unique_ptr<SimulatedBoard> board_;
};

}  // namespace kelvaro::sim
