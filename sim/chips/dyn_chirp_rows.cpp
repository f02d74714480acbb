/*
 * Applies a dynamic chirp record to a list of chirp settings. Its rows of three words are read in
 * one of two ways: as one complete chirp per row, or as a run of words of a single kind, one per
 * chirp. The second way reaches three times as many chirps but leaves their other fields as they
 * were.
 */
#include "dyn_chirp_rows.h"

#include <cstddef>
#include <cstdint>

namespace kelvaro::sim {

namespace {

constexpr int kWordsPerRecord = 3 * kDynChirpRows;

// Profile id, frequency slope variation and transmitter mask.
void applyShapeWord(std::uint32_t word, ChirpConfig& chirp)
{
    // 0x00050203 gives profile 3, slope variation 2 and transmitter mask 5.
    chirp.profileId = static_cast<std::uint16_t>(word & 0xFu);
    chirp.freqSlopeVar = static_cast<std::uint16_t>((word >> 8) & 0x3Fu);
    chirp.txEnable = static_cast<std::uint16_t>((word >> 16) & 0x7u);
}

void applyStartFrequencyWord(std::uint32_t word, ChirpConfig& chirp)
{
    chirp.startFreqVar = word & 0x7FFFFFu;
}

void applyTimingWord(std::uint32_t word, ChirpConfig& chirp)
{
    // Two 12-bit values, one in each half of the word.
    chirp.idleTimeVar = static_cast<std::uint16_t>(word & 0xFFFu);
    chirp.adcStartTimeVar = static_cast<std::uint16_t>((word >> 16) & 0xFFFu);
}

std::uint32_t wordAt(const DynChirpConfig& record, int k)
{
    // Treats the rows as one flat sequence: k = 4 is the second word of row 1.
    const DynChirpRow& row = record.chirpRow[k / 3];
    const std::uint32_t words[3] = {row.chirpNR1, row.chirpNR2, row.chirpNR3};
    return words[k % 3];
}

}  // namespace

void applyDynChirpRecord(const DynChirpConfig& record, std::vector<ChirpConfig>& chirps)
{
    if (record.chirpRowSelect == 0) {
        for (int r = 0; r < kDynChirpRows; ++r) {
            const std::size_t c = std::size_t{record.chirpSegSel} * kDynChirpRows + static_cast<std::size_t>(r);
            // A segment may reach past the last chirp; the chirps before that point keep their new
            // values.
            if (c >= chirps.size()) {
                return;
            }
            applyShapeWord(record.chirpRow[r].chirpNR1, chirps[c]);
            applyStartFrequencyWord(record.chirpRow[r].chirpNR2, chirps[c]);
            applyTimingWord(record.chirpRow[r].chirpNR3, chirps[c]);
        }
        return;
    }
    void (*apply)(std::uint32_t, ChirpConfig&) = nullptr;
    switch (record.chirpRowSelect) {
    case 0x10:
        apply = applyShapeWord;
        break;
    case 0x20:
        apply = applyStartFrequencyWord;
        break;
    case 0x30:
        apply = applyTimingWord;
        break;
    // An unknown selector leaves the chirps unchanged.
    default:
        return;
    }
    for (int k = 0; k < kWordsPerRecord; ++k) {
        // Segments are larger in this mode: segment 1 starts at chirp kWordsPerRecord, not at
        // kDynChirpRows.
        const std::size_t c = std::size_t{record.chirpSegSel} * kWordsPerRecord + static_cast<std::size_t>(k);
        if (c >= chirps.size()) {
            return;
        }
        apply(wordAt(record, k), chirps[c]);
    }
}

}  // namespace kelvaro::sim
