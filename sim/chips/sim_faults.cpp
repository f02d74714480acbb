/*
 * Splits the text at commas, checks each item's chip digit and hands its fault name to a lookup
 * that sets a flag or raises a counter. The work is done on a copy, so the caller's faults change
 * only when the whole text is good.
 */
#include "sim/chips/sim_faults.h"

#include <sstream>

namespace kelvaro::sim {

namespace {

// Repeating a counted fault adds up: "0:lose-reply,0:lose-reply" loses two replies. Repeating a
// flag changes nothing.
bool applyFault(const std::string& name, ChipFaults& f)
{
    if (name == "no-boot") {
        f.noBoot = true;
    } else if (name == "no-rf-start") {
        f.noRfStart = true;
    } else if (name == "no-rf-init") {
        f.noRfInit = true;
    } else if (name == "no-frame-start") {
        f.noFrameStart = true;
    } else if (name == "no-frame-end") {
        f.noFrameEnd = true;
    } else if (name == "bss-fault") {
        f.bssFault = true;
    } else if (name == "lose-reply") {
        ++f.loseReply;
    } else if (name == "bad-crc") {
        ++f.badCrc;
    } else if (name == "error-reply") {
        ++f.errorReply;
    } else if (name == "wrong-reply-id") {
        ++f.wrongReplyId;
    } else if (name == "short-payload") {
        ++f.shortPayload;
    } else {
        return false;
    }
    return true;
}

}  // namespace

bool parseSimFaults(const std::string& text, CascadeFaults& faults, std::string& error)
{
    if (text.empty()) {
        return true;
    }
    // Starts from the caller's faults, so new ones add to those already there.
    CascadeFaults parsed = faults;
    std::istringstream items(text);
    std::string item;
    while (std::getline(items, item, ',')) {
        const std::string::size_type colon = item.find(':');
        // Without a colon the chip stays empty and fails the length test below. Spaces are not
        // trimmed, so " 1:no-boot" is refused.
        const std::string chip = colon == std::string::npos ? "" : item.substr(0, colon);
        const std::string name = colon == std::string::npos ? "" : item.substr(colon + 1);
        if (chip.size() != 1 || chip[0] < '0' || chip[0] > '3') {
            error = "sim_faults: '" + item + "' does not start with a chip 0 to 3 and ':'";
            return false;
        }
        if (!applyFault(name, parsed[static_cast<std::size_t>(chip[0] - '0')])) {
            error =
                "sim_faults: unknown fault '" + name + "' in '" + item +
                "' (no-boot, no-rf-start, no-rf-init, no-frame-start, no-frame-end, lose-reply, bad-crc, error-reply, "
                "wrong-reply-id, short-payload, bss-fault)";
            return false;
        }
    }
    // getline() yields no last item after a closing comma, so "1:no-boot," would pass the loop. An
    // empty item elsewhere already fails there.
    if (text.back() == ',') {
        error = "sim_faults: '" + text + "' ends with an empty item";
        return false;
    }
    faults = parsed;
    return true;
}

}  // namespace kelvaro::sim
