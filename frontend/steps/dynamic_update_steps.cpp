/*
 * Changes the profile and the chirps while frames are running, then reads them back to see whether
 * the chips took the change. MMWL_dynamicConfigUpdate runs the profile update and then the chirp
 * update, each only if its test setting is 1. The chirp update has a fixed order: build and send
 * the records, enable them, wait, read back and compare. The records stay in the shared waveform
 * state, because the read-back check takes its expected values from there. The waits are counted
 * in frame periods and block the calling thread.
 */
#include "steps/dynamic_update_steps.h"

#include "chip_client/frontend_state.h"
#include "chip_client/mmwl_function_table.h"

#include <mmwavelink/mmwl_api.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

constexpr int kDynChirpRecordsSent = 2;
// Each row holds three words, chirpNR1 to chirpNR3.
constexpr int kWordsPerRecord = 3 * kDynChirpRows;
constexpr const char* kSeparator = "======================================================================";

// The count is widened to 64 bits before the multiplication, so a long frame period cannot
// overflow 32 bits. Three periods of 40 ms sleep 120 ms.
void sleepFramePeriods(std::uint32_t periods)
{
    std::this_thread::sleep_for(
        std::chrono::milliseconds(std::uint64_t{periods} * frontendState().waveform.framePeriodMs));
}

// Word k of a record: row k / 3, word k % 3 of the row.
std::uint32_t& wordAt(DynChirpRow (&rows)[kDynChirpRows], int k)
{
    DynChirpRow& row = rows[k / 3];
    return k % 3 == 0 ? row.chirpNR1 : k % 3 == 1 ? row.chirpNR2 : row.chirpNR3;
}

// Reads with the same mapping as the overload above, which must stay in step with it: k = 4 is
// chirpNR2 of row 1.
std::uint32_t wordAt(const DynChirpConfig& record, int k)
{
    const DynChirpRow& row = record.chirpRow[k / 3];
    return k % 3 == 0 ? row.chirpNR1 : k % 3 == 1 ? row.chirpNR2 : row.chirpNR3;
}

// The word holds the profile id in bits 0 to 3, the slope in bits 8 to 13 and the transmitter
// enable in bits 16 to 18. 0x00010203 stands for profile 3, slope 2 and enable 1.
bool shapeMatches(std::uint32_t word, const ChirpConfig& chirp)
{
    return chirp.profileId == (word & 0xFu) && chirp.freqSlopeVar == ((word >> 8) & 0x3Fu) &&
           chirp.txEnable == ((word >> 16) & 0x7u);
}

// The start frequency takes the low 23 bits; the bits above are ignored.
bool startFrequencyMatches(std::uint32_t word, const ChirpConfig& chirp)
{
    return chirp.startFreqVar == (word & 0x7FFFFFu);
}

// The idle time is in bits 0 to 11 and the ADC start time in bits 16 to 27: 0x00050003 is idle 3
// and ADC start 5.
bool timingMatches(std::uint32_t word, const ChirpConfig& chirp)
{
    return chirp.idleTimeVar == (word & 0xFFFu) && chirp.adcStartTimeVar == ((word >> 16) & 0xFFFu);
}

// What k counts depends on the row select. With 0x00 a row describes one chirp by its three words,
// so k is a row. With the other modes each word belongs to a chirp of its own, so k is a word and
// only that one group of parameters is compared.
bool entryMatches(const DynChirpConfig& record, int k, const ChirpConfig& chirp)
{
    switch (record.chirpRowSelect) {
    case 0x00: {
        const DynChirpRow& row = record.chirpRow[k];
        return shapeMatches(row.chirpNR1, chirp) && startFrequencyMatches(row.chirpNR2, chirp) &&
               timingMatches(row.chirpNR3, chirp);
    }
    case 0x10:
        return shapeMatches(wordAt(record, k), chirp);
    case 0x20:
        return startFrequencyMatches(wordAt(record, k), chirp);
    case 0x30:
        return timingMatches(wordAt(record, k), chirp);
    // An unknown row select counts as a mismatch.
    default:
        return false;
    }
}

std::int32_t dynamicProfileUpdate(DeviceMap map)
{
    sleepFramePeriods(3);
    // A reference into the shared state: the new values stay there after the update, also when the
    // send fails.
    ProfileConfig& profile = frontendState().waveform.singleProfile;
    profile.pfCalLutUpdate = 1;
    profile.rampEndTime = 7000;
    profile.txStartTime = 2;
    profile.hpfCornerFreq1 = 1;
    profile.hpfCornerFreq2 = 1;
    profile.rxGain = 158;
    std::int32_t result = fanOutCounted(MmwlCall::SetProfileConfig, map, 1, &profile);
    if (result != 0) {
        std::printf("Device map %u : Dynamic Profile Configuration failed with error code %d \n\n", map, result);
        return -1;
    }
    std::printf("Device map %u : Dynamic Profile Configuration success\n\n", map);

    // Two frame periods pass between the update and the read-back.
    sleepFramePeriods(2);
    ProfileConfig readBack{};
    result = fanOutCounted(MmwlCall::GetProfileConfig, map, 0, &readBack);
    if (result != 0) {
        std::printf("Device map %u : Dynamic Get Profile Configuration failed with error code %d \n\n", map, result);
        return -1;
    }
    std::printf("Device map %u : Dynamic Get Profile Configuration success\n\n", map);

    // Packs both corners into one number so that one comparison covers them: corners 1 and 1 give
    // 0x0101.
    const auto highPassCorners = [](const ProfileConfig& p) { return (p.hpfCornerFreq2 << 8) | p.hpfCornerFreq1; };
    const bool matched = readBack.rxGain == profile.rxGain && highPassCorners(readBack) == highPassCorners(profile) &&
                         readBack.txStartTime == profile.txStartTime && readBack.rampEndTime == profile.rampEndTime;
    // A chip that kept its old profile still streams; the operator is told and the update goes on.
    std::puts(matched ? "Dynamic profile cfg matched " : "Dynamic Profile Config mismatched !!! ");
    return 0;
}

// Each step runs only if the one before returned 0. Unlike in the profile update, a mismatch in
// the read-back fails this one.
std::int32_t dynamicChirpUpdate(DeviceMap map)
{
    sleepFramePeriods(3);
    std::int32_t result = MMWL_dynChirpConfig(map);
    if (result != 0) {
        std::printf("Device map %u : Dynamic Chirp config failed with error code %d \n\n", map, result);
        return -1;
    }
    std::printf("Device map %u : Dynamic Chirp config successful\n\n", map);
    std::puts(kSeparator);

    result = MMWL_dynChirpEnable(map);
    if (result != 0) {
        std::printf("Device map %u : Dynamic Chirp Enable failed with error code %d \n\n", map, result);
        return -1;
    }
    std::printf("Device map %u : Dynamic Chirp Enable successful\n\n", map);
    std::puts(kSeparator);

    sleepFramePeriods(2);
    result = MMWL_checkDynChirpReadBack(map);
    if (result != 0) {
        std::printf("GetChirp Configuration failed for deviceMap %u with error %d \n\n", map, result);
        return -1;
    }
    std::printf("GetChirp Configuration success for deviceMap %u \n\n", map);
    return 0;
}

}  // namespace

// A failed profile update returns at once and the chirp update is not tried. With neither setting
// at 1 nothing is sent and the result is 0.
std::int32_t MMWL_dynamicConfigUpdate(DeviceMap map)
{
    const GlobalSettings& settings = frontendState().cascade.settings;
    if (settings.LinkDynProfileTest == 1 && dynamicProfileUpdate(map) != 0) {
        return -1;
    }
    if (settings.LinkDynChirpTest == 1) {
        return dynamicChirpUpdate(map);
    }
    return 0;
}

std::int32_t MMWL_dynChirpConfig(DeviceMap map)
{
    // Built from cleared words each time, so that every start of streaming sends the same chirps.
    auto& chirps = frontendState().waveform.dynChirps;
    // base is chirps[0] itself, not a copy, so the assignments below change the stored record.
    DynChirpConfig& base = chirps[0];
    base = DynChirpConfig{};
    base.chirpRowSelect = 0x10;
    base.chirpSegSel = 0;
    // The copies are taken while the rows are still zero; taken after the loop, they would carry
    // the slope words of the first record.
    chirps[1] = base;
    chirps[1].chirpRowSelect = 0x20;
    chirps[1].chirpSegSel = 1;
    chirps[2] = base;
    chirps[2].chirpRowSelect = 0x30;
    chirps[2].chirpSegSel = 2;
    // Word k belongs to chirp k of the segment. For k = 5 the first record gets 0x500, which is
    // slope 5, the second start frequency 5 and the third idle time 5 with ADC start 0.
    for (int k = 0; k < kWordsPerRecord; ++k) {
        const std::uint32_t chirp = static_cast<std::uint32_t>(k);
        wordAt(chirps[0].chirpRow, k) |= chirp * 256u;
        wordAt(chirps[1].chirpRow, k) |= chirp;
        wordAt(chirps[2].chirpRow, k) |= chirp;
    }
    std::printf("Device map %u : Calling DynChirpCfg with chirpSegSel[%d]\nchirpNR1[%d]\n\n", map, base.chirpSegSel,
                static_cast<int>(base.chirpRow[0].chirpNR1));
    // The array holds pointers into the shared state, so the stored records are what is handed
    // over.
    DynChirpConfig* records[kDynChirpRecords] = {&chirps[0], &chirps[1], &chirps[2]};
    return fanOutCounted(MmwlCall::DynamicChirpConfig, map, kDynChirpRecordsSent, records);
}

std::int32_t MMWL_dynChirpEnable(DeviceMap map)
{
    DynChirpEnable enable{};
    return fanOutRecord(MmwlCall::DynamicChirpEnable, map, &enable);
}

// Needs an earlier MMWL_dynChirpConfig, since the expected values come from the first stored
// record.
std::int32_t MMWL_checkDynChirpReadBack(DeviceMap map)
{
    const DynChirpConfig& base = frontendState().waveform.dynChirps[0];
    // A segment covers one chirp a word when a row select is set, and one chirp a row when it is
    // 0x00.
    const int chirpsPerSegment = base.chirpRowSelect != 0 ? kWordsPerRecord : kDynChirpRows;
    // The first chirp of the segment: segment 0 starts at chirp 0, segment 1 would start at
    // chirpsPerSegment.
    const auto first = static_cast<std::uint16_t>(base.chirpSegSel * chirpsPerSegment);
    ChirpConfig entries[kDynChirpReadBackChirps] = {};
    // The end index is inclusive, hence the - 1; without it the call would ask for one chirp more
    // than entries holds.
    const std::int32_t result =
        rlGetChirpConfig(map, first, static_cast<std::uint16_t>(first + kDynChirpReadBackChirps - 1), entries);
    if (result != 0) {
        std::printf("*** Failed - rlGetChirpConfig failed with %d*** \n\n", result);
    }
    return MMWL_compareDynChirpReadBack(base, entries);
}

// Works on its arguments alone and talks to no chip. entries[k] has to be chirp k of the record's
// segment, and the first difference ends the comparison with -1.
std::int32_t MMWL_compareDynChirpReadBack(const DynChirpConfig& record,
                                          const ChirpConfig (&entries)[kDynChirpReadBackChirps])
{
    for (int k = 0; k < kDynChirpReadBackChirps; ++k) {
        if (!entryMatches(record, k, entries[k])) {
            std::puts("*** Failed - Parameters are mismatched GetChirpConfig compare to dynChirpConfig *** ");
            return -1;
        }
    }
    std::puts("Get chirp configurations are matching with parameters configured via dynChirpConfig ");
    return 0;
}
