/*
 * Turns parsed settings into profile, chirp, frame and filter records, sends them to the chips
 * through the fan-out calls, and keeps what later steps need in the shared waveform state. The
 * profile step has to run before either frame step, since the capture width is computed from the
 * sample count of the stored profile. The frame steps leave the frame count, the period and each
 * chip's width in that state; the profile step and the plain frame step also fill the report.
 * LinkAdvChirpTest selects one profile or four and changes how the plain frame is expressed.
 */
#include "steps/profile_chirp_frame_steps.h"

#include "chip_client/frontend_state.h"
#include "chip_client/mmwl_function_table.h"
#include "device_maps.h"
#include "steps/report_profile_values.h"

#include "config/mmwave_config_parser.h"

#include <mmwavelink/mmwl_errors.h>

#include <bitset>
#include <cstdio>

namespace {

constexpr int kTableChirps = 12;
constexpr int kFileChirps = 14;

// Transmit-enable mask of each chip in each chirp of the built-in table:
// exactly one transmitter of the cascade fires per chirp.
constexpr std::uint16_t kChirpTxMask[kMaxChips][kTableChirps] = {
    {0, 0, 0, 4, 0, 0, 0, 0, 2, 1, 0, 0},
    {0, 0, 0, 0, 0, 4, 2, 1, 0, 0, 0, 0},
    {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 4, 2},
    {4, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

// Fourteen taps mirrored about the middle, which gives the filter a linear phase. A change to one
// tap needs the same change to its mirror image to keep that.
constexpr std::int16_t kFilterCoefficients[] = {-876,  -272, 1826,  -395, -3672, 3336, 15976,
                                                15976, 3336, -3672, -395, 1826,  -272, -876};

// The test is on the whole map, so only chip 0 on its own gets 1; a map such as 0xF gives 2 for
// all its chips. The master therefore needs a call of its own to be set to the software trigger.
std::uint16_t triggerSelectOf(DeviceMap map)
{
    // The master triggers by software, the slaves follow its hardware trigger.
    return map == 1 ? 1 : 2;
}

// Period in ms of a periodicity in 5 ns units, in 64 bits so long periods do not wrap.
std::uint32_t periodMs(std::uint32_t periodicity)
{
    // 20000000 units give 100 ms. In 32 bits the product would wrap above 858993459 units, about
    // 4.3 s. Fractions of a millisecond are dropped.
    return static_cast<std::uint32_t>(std::uint64_t{periodicity} * 5u / 1000000u);
}

// Refers to shared state that MMWL_profileConfig fills, so it is meaningful only after that step.
// With four profiles, the first one stands for them all.
const ProfileConfig& firstProfile()
{
    const FrontendState& state = frontendState();
    return state.cascade.settings.LinkAdvChirpTest != 0 ? state.waveform.profiles[0] : state.waveform.singleProfile;
}

struct TdaWidth {
    int numValPerAdcSample;
    int numAdcSamples;
    int cpData;
    int numRxAntenna;
    int cqData;
    int width;
};

// Width of the capture image one chip streams per chirp, before the doubling
// for complex data format.
TdaWidth tdaWidth()
{
    ChannelConfig channels{};
    readChannelConfig(channels, 0);
    AdcOutConfig adcOut{};
    readAdcOutConfig(adcOut);
    DataPathConfig dataPath{};
    readDataPathConfig(dataPath);

    TdaWidth t{};
    // One bit per enabled receiver: a mask of 0xF counts as 4.
    t.numRxAntenna = static_cast<int>(std::bitset<16>(channels.rxChannelEn).count());
    const std::uint32_t adcFormat = (adcOut.fmt >> kAdcOutFormatShift) & 3u;
    t.numValPerAdcSample = adcFormat == 1 || adcFormat == 2 ? 2 : 1;
    // Indexed by the two-bit sample size code. The fourth code has no size, and its 0 is tested
    // before the division below.
    static constexpr std::uint32_t kBitsPerSample[4] = {12, 14, 16, 0};
    const std::uint32_t bitsPerSample = kBitsPerSample[(adcOut.fmt >> kAdcOutBitsShift) & 3u];
    t.numAdcSamples = firstProfile().numAdcSamples;
    if (dataPath.transferFmtPkt0 == 6 || dataPath.transferFmtPkt0 == 9) {
        t.cpData = 2;
    } else if (dataPath.transferFmtPkt0 == 0x36) {
        t.cpData = 2;
        // The summed sizes times 16 are divided by the bits of a sample and rounded down: a sum of
        // 66 gives 66 values at 16 bits and 88 at 12 bits.
        const std::uint32_t cqBytes =
            (std::uint32_t{dataPath.cq0TransSize} + dataPath.cq1TransSize + dataPath.cq2TransSize) * 16u;
        t.cqData = bitsPerSample == 0 ? 0 : static_cast<int>(cqBytes / bitsPerSample);
    }
    // With 256 samples of two values, cpData 2, four receivers and no cqData this is (256 * 2 + 2)
    // * 4 = 2056. cpData counts once per receiver, cqData once for the whole chirp.
    t.width = (t.numAdcSamples * t.numValPerAdcSample + t.cpData) * t.numRxAntenna + t.cqData;
    return t;
}

void printProfile(DeviceMap map, const ProfileConfig& profile)
{
    std::printf(
        "Device map %u : Calling rlSetProfileConfig with \nProfileId[%d]\nStart Frequency[%f] GHz\nRamp "
        "Slope[%f] MHz/uS \n\n",
        map, profile.profileId, static_cast<float>(profileStartFrequencyGhz(profile.startFreqConst)),
        static_cast<float>(profileRampSlopeMhzPerUs(profile.freqSlopeConst)));
}

// Compares the fields of the whole sequence only; differences within the sub-frames go unnoticed.
// The returned code is that of the read command, so a failed read does fail the caller's step.
std::int32_t readAdvFrameBack(DeviceMap map, const AdvFrameConfig& sent)
{
    AdvFrameConfig back{};
    const std::int32_t result = fanOutRecord(MmwlCall::GetAdvFrameConfig, map, &back);
    const AdvFrameSequence& s = sent.frameSeq;
    const AdvFrameSequence& b = back.frameSeq;
    if (s.numOfSubFrames != b.numOfSubFrames || s.forceProfile != b.forceProfile || s.numFrames != b.numFrames ||
        s.triggerSelect != b.triggerSelect || s.frameTrigDelay != b.frameTrigDelay) {
        std::printf("Device map %u : MMWL_readAdvFrameConfig failed...\n\n", map);
    }
    return result;
}

}  // namespace

double profileStartFrequencyGhz(std::uint32_t startFreqConst)
{
    // One unit is 53.6441803 Hz, so 1435384036 gives about 77 GHz.
    return startFreqConst * 53.6441803 / 1e9;
}

double profileRampSlopeMhzPerUs(std::int16_t freqSlopeConst)
{
    // One unit is 48.2797623 kHz/us, so 1657 gives about 80 MHz/us. The constant is signed, and a
    // falling ramp comes out negative.
    return freqSlopeConst * 48.2797623 / 1e3;
}

std::int32_t MMWL_profileConfig(DeviceMap map)
{
    FrontendState& state = frontendState();
    FrontendState::Waveform& waveform = state.waveform;
    std::int32_t result;
    if (state.cascade.settings.LinkAdvChirpTest != 0) {
        // Read into the shared state rather than a local array, because the frame steps look up
        // the sample count there later.
        readProfileConfig(waveform.profiles, kAdvChirpProfiles);
        for (const ProfileConfig& profile : waveform.profiles) {
            printProfile(map, profile);
        }
        result = fanOutCounted(MmwlCall::SetProfileConfig, map, kAdvChirpProfiles, waveform.profiles);
    } else {
        readProfileConfig(&waveform.singleProfile, 1);
        printProfile(map, waveform.singleProfile);
        result = fanOutCounted(MmwlCall::SetProfileConfig, map, 1, &waveform.singleProfile);
    }
    // Done whatever the chips answered, so the report describes the requested profile even when
    // the send has failed.
    setReportProfileValues(firstProfile());
    return result;
}

// Each chip has its own row of the mask table, so the records are built and sent chip by chip. The
// first failure ends the loop: earlier chips then hold the table and later ones have not been sent
// it.
std::int32_t MMWL_chirpTableConfig(DeviceMap map)
{
    for (int n = 0; n < kMaxChips; ++n) {
        if (!hasChip(map, n)) {
            continue;
        }
        ChirpConfig chirps[kTableChirps] = {};
        for (int k = 0; k < kTableChirps; ++k) {
            // Equal start and end indices make each record cover a single chirp, which lets it
            // carry its own transmitter mask. Chirp 0, for instance, gets mask 4 on chip 3 and 0
            // on the other chips.
            chirps[k].chirpStartIdx = static_cast<std::uint16_t>(k);
            chirps[k].chirpEndIdx = static_cast<std::uint16_t>(k);
            chirps[k].txEnable = kChirpTxMask[n][k];
            std::printf(
                "Device ID %u : Calling rlSetChirpConfig with \nProfileId[%d]\nStart Idx[%d]\nEnd Idx[%d] TX "
                "Enable[%d]\n\n",
                n, chirps[k].profileId, chirps[k].chirpStartIdx, chirps[k].chirpEndIdx, chirps[k].txEnable);
        }
        const std::int32_t result = fanOutCounted(MmwlCall::SetChirpConfig, chipMap(n), kTableChirps, chirps);
        if (result != kMmwlOk) {
            std::printf("Error setting Chirp Config for device: %d\n", n);
            return result;
        }
    }
    return 0;
}

std::int32_t MMWL_frameConfig(DeviceMap map)
{
    FrontendState& state = frontendState();
    FrontendState::Waveform& waveform = state.waveform;
    FrameConfig frame{};
    readFrameConfig(frame);
    // Stored before the frame is sent, so these values are replaced even when the command fails.
    waveform.frameCount = frame.numFrames;
    waveform.framePeriodMs = periodMs(frame.framePeriodicity);
    frame.triggerSelect = triggerSelectOf(map);
    // Chirps 0 to 11 with 64 loops become 768 loops of chirp 0, so the frame keeps its 768 chirps
    // and the height below is unchanged. The loop count has to be worked out before the indices
    // are cleared.
    if (state.cascade.settings.LinkAdvChirpTest == 1) {
        // The LUT varies every chirp: one chirp entry repeated over all loops.
        frame.numLoops = static_cast<std::uint16_t>(frame.numLoops * (frame.chirpEndIdx - frame.chirpStartIdx + 1));
        frame.chirpStartIdx = 0;
        frame.chirpEndIdx = 0;
    }
    std::printf(
        "Device map %u : Calling rlSetFrameConfig with \nStart Idx[%d]\nEnd Idx[%d]\nLoops[%d]\nPeriodicity[%d]"
        "ms \n\n",
        map, frame.chirpStartIdx, frame.chirpEndIdx, frame.numLoops, waveform.framePeriodMs);
    const std::int32_t result = fanOutRecord(MmwlCall::SetFrameConfig, map, &frame);

    for (int n = 0; n < kMaxChips; ++n) {
        if (!hasChip(map, n)) {
            continue;
        }
        const int height = frame.numLoops * (frame.chirpEndIdx - frame.chirpStartIdx + 1);
        std::printf("Device map %u : Calculated TDA Height is %d (numLoops=%d)\n", map, height, frame.numLoops);
        // Computed afresh for each chip, so the doubling below does not build up from one chip to
        // the next.
        TdaWidth t = tdaWidth();
        DataFormatConfig dataFormat{};
        readDataFormatConfig(dataFormat);
        if (dataFormat.adcFmt == 1) {
            t.width *= 2;
        }
        waveform.tdaWidth[n] = t.width;
        std::printf("Device map %u : Calculated TDA Width is %d\n", map, t.width);
        std::printf("numValPerAdcSample = %d\nnumAdcSamples = %d\ncp_data = %d\nnumRxAntenna = %d\ncq_data = %d\n\n",
                    t.numValPerAdcSample, t.numAdcSamples, t.cpData, t.numRxAntenna, t.cqData);
    }

    // This is the loop count after the folding above: 768 in that example, but 64 when the chirp
    // range is left as it was read.
    waveform.report.num_chirps = frame.numLoops;
    // Uses the 5 ns units directly instead of the rounded milliseconds: 20000000 units are 0.1 s,
    // hence 10 Hz.
    waveform.report.frame_rate_hz = 1.0 / (frame.framePeriodicity * 5e-9);
    return result;
}

std::int32_t MMWL_advFrameConfig(DeviceMap map)
{
    AdvFrameConfig frame{};
    readAdvFrameConfig(frame);
    AdvFrameSequence& seq = frame.frameSeq;
    seq.triggerSelect = triggerSelectOf(map);
    std::uint32_t period = 0;
    // Each sub-frame is rounded down to whole milliseconds before it is added, so two of 20.5 ms
    // make 40, not 41. The second condition limits the index whatever count was parsed.
    for (int s = 0; s < seq.numOfSubFrames && s < kMaxSubFrames; ++s) {
        period += periodMs(seq.subFrameCfg[s].subFramePeriodicity);
    }
    FrontendState::Waveform& waveform = frontendState().waveform;
    waveform.framePeriodMs = period;
    waveform.frameCount = seq.numFrames;
    std::printf(
        "Device map %u : Calling rlSetAdvFrameConfig with \nnumOfSubFrames[%d]\nforceProfile[%d]\nnumFrames[%d]"
        "\ntriggerSelect[%d]ms \n\n",
        map, seq.numOfSubFrames, seq.forceProfile, seq.numFrames, seq.triggerSelect);
    const std::int32_t result = fanOutRecord(MmwlCall::SetAdvFrameConfig, map, &frame);

    const AdvFrameSubFrameSeq& first = seq.subFrameCfg[0];
    for (int n = 0; n < kMaxChips; ++n) {
        if (!hasChip(map, n)) {
            continue;
        }
        // Describes the first sub-frame only: 12 chirps, 16 loops, 2 bursts and 1 burst loop give
        // 384.
        const int height = first.numOfChirps * first.numLoops * first.numOfBurst * first.numOfBurstLoops;
        std::printf("Device map %u : Calculated TDA Height is %d\n\n", map, height);
        waveform.tdaWidth[n] = tdaWidth().width;
        std::printf("Device map %u : Calculated TDA Width is %d\n\n", map, waveform.tdaWidth[n]);
    }
    // After a failed send the sizes are still stored and printed, but the read-back is skipped and
    // the send's code is returned.
    if (result != kMmwlOk) {
        return result;
    }
    return readAdvFrameBack(map, frame);
}

std::int32_t MMWL_chirpConfigFromFile(DeviceMap map)
{
    ChirpConfig chirps[kFileChirps] = {};
    readChirpConfig(chirps, kFileChirps);
    // Only the first two entries are printed, though all fourteen are sent in one call. Unlike the
    // built-in table, every chip of the map gets the same entries.
    for (int k = 0; k < 2; ++k) {
        std::printf("Device map %u : Calling rlSetChirpConfig with \nProfileId[%d]\nStart Idx[%d]\nEnd Idx[%d] \n\n",
                    map, chirps[k].profileId, chirps[k].chirpStartIdx, chirps[k].chirpEndIdx);
    }
    return fanOutCounted(MmwlCall::SetChirpConfig, map, kFileChirps, chirps);
}

std::int32_t MMWL_progFiltConfig(DeviceMap map)
{
    ProgFilterConfig filter{};
    readProgFilterConfig(filter);
    std::printf(
        "Device map %u : Calling rlRfSetProgFiltConfig with \ncoeffStartIdx[%d]\nprogFiltLen[%d] "
        "GHz\nprogFiltFreqShift[%d] MHz/uS \n\n",
        map, filter.coeffStartIdx, filter.progFiltLen, filter.progFiltFreqShift);
    return fanOutRecord(MmwlCall::RfSetProgFiltConfig, map, &filter);
}

std::int32_t MMWL_progFiltCoeffRamConfig(DeviceMap map)
{
    ProgFilterCoeffRam coefficients{};
    // Fills the first fourteen places; the rest of the coefficient memory is sent as initialised.
    for (std::size_t k = 0; k < sizeof kFilterCoefficients / sizeof kFilterCoefficients[0]; ++k) {
        coefficients.coeffArray[k] = kFilterCoefficients[k];
    }
    std::printf(
        "Device map %u : Calling rlRfSetProgFiltCoeffRam with \ncoeffArray0[%d]\ncoeffArray1[%d] "
        "GHz\ncoeffArray2[%d] MHz/uS \n\n",
        map, coefficients.coeffArray[0], coefficients.coeffArray[1], coefficients.coeffArray[2]);
    return fanOutRecord(MmwlCall::RfSetProgFiltCoeffRam, map, &coefficients);
}
