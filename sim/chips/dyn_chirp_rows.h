#pragma once

// How a chip applies a dynamic chirp record to its chirp table once dynamic
// chirps are enabled.

#include <mmwavelink/mmwl_records.h>

#include <vector>

namespace kelvaro::sim {

// Row selector 0: row r is chirp 16 x segment + r, its three words giving all
// the varied fields. Selectors 0x10, 0x20 and 0x30: word k (row k / 3, word
// k % 3) is chirp 48 x segment + k, giving only the selector's fields. Chirps
// beyond the table and unknown selectors change nothing.
void applyDynChirpRecord(const DynChirpConfig& record, std::vector<ChirpConfig>& chirps);

}  // namespace kelvaro::sim
