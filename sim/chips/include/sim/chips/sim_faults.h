#pragma once

// Faults the simulated chips can be told to show, from the configuration key
// sim_faults: "<chip>:<fault>,..." with chip 0 to 3.

#include <array>
#include <string>

namespace kelvaro::sim {

struct ChipFaults {
    // Withheld events.
    bool noBoot = false;
    bool noRfStart = false;
    bool noRfInit = false;
    bool noFrameStart = false;
    bool noFrameEnd = false;
    // A BSS CPU fault event right after boot.
    bool bssFault = false;
    // One-shot faults, each naming how many of the next replies or events it spoils.
    int loseReply = 0;
    int badCrc = 0;
    int errorReply = 0;
    // A reply that carries another command's id, as a reply out of sequence does.
    int wrongReplyId = 0;
    // Counted on the events the host reads, not on those a reset discards before.
    int shortPayload = 0;
};

using CascadeFaults = std::array<ChipFaults, 4>;

// Adds the faults the text names; on a malformed text returns false and says why.
bool parseSimFaults(const std::string& text, CascadeFaults& faults, std::string& error);

}  // namespace kelvaro::sim
