/*
 * Configures the advanced chirp feature: ten chirp parameters, each with a record sent to the
 * chips and four lookup table entries taken from the configuration. MMWL_advChirpConfig walks
 * through kParams, sends each record, reads the matching section, encodes it and appends it to the
 * one table in the shared waveform state. When the table is complete, it is dumped to a text file
 * for each chip and loaded into that chip. The first failing send, dump or load ends the sequence
 * with its error code, and what was already sent stays in place.
 */
#include "steps/adv_chirp_steps.h"

#include "chip_client/frontend_state.h"
#include "chip_client/mmwl_device_map.h"
#include "chip_client/mmwl_function_table.h"
#include "device_maps.h"

#include "config/mmwave_config_parser.h"

#include <mmwavelink/mmwl_api.h>
#include <mmwavelink/mmwl_errors.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// A row's position in kParams is also the parameter index sent to the chip, so the rows cannot be
// reordered freely.
constexpr int kChirpParams = 10;
constexpr int kLutPatterns = 4;
// Each chip gets the same table at both addresses. The last row of kParams starts at 48 and holds
// four one-byte entries, so the pattern data ends at 52 and the first copy stays below the second.
constexpr std::uint16_t kLutLoadOffsets[] = {0, 100};

// Holds only what differs between the parameters; paramRecord adds the values they share and
// leaves the other fields zero.
struct ParamRow {
    AdvChirpLutSectionId section;
    std::uint16_t deltaResetPeriod;
    std::uint16_t deltaParamUpdatePeriod;
    std::int32_t sf0ChirpParamDelta;
    // Where the parameter's entries begin in the table, in bytes. Each offset follows from the
    // entry widths before it: start frequency at 4 has four two-byte entries, so slope begins at
    // 12; its four single bytes put idle time at 16.
    std::uint16_t lutPatternAddressOffset;
    std::uint8_t lutChirpParamSize;
};

using Id = AdvChirpLutSectionId;

// Profile, start frequency, slope, idle time, ADC start time, transmit enable,
// BPM enable, and the three transmitters' phases.
constexpr ParamRow kParams[kChirpParams] = {
    {Id::ProfileConfig, 0, 0, 0, 0, 0},        {Id::StartFreqConfig, 8, 1, -20000, 4, 1},
    {Id::FreqSlopeConfig, 4, 1, -10, 12, 0},   {Id::IdleTimeConfig, 4, 1, 2, 16, 0},
    {Id::ADCTimeConfig, 4, 1, 3, 24, 0},       {Id::TxEnConfig, 0, 0, 0, 32, 0},
    {Id::BpmEnConfig, 0, 0, 0, 36, 0},         {Id::Tx0PhShiftConfig, 4, 1, 512, 40, 0},
    {Id::Tx1PhShiftConfig, 4, 1, 1024, 44, 0}, {Id::Tx2PhShiftConfig, 4, 1, 2048, 48, 0},
};

AdvChirpConfig paramRecord(int index)
{
    const ParamRow& row = kParams[index];
    AdvChirpConfig record{};
    record.chirpParamIdx = static_cast<std::uint8_t>(index);
    record.deltaResetPeriod = row.deltaResetPeriod;
    record.deltaParamUpdatePeriod = row.deltaParamUpdatePeriod;
    record.sf0ChirpParamDelta = row.sf0ChirpParamDelta;
    record.lutResetPeriod = 4;
    record.lutParamUpdatePeriod = 1;
    record.lutPatternAddressOffset = row.lutPatternAddressOffset;
    // Tells the chip how many entries belong to the parameter; packParam passes the same number to
    // the library.
    record.numOfPatterns = kLutPatterns;
    record.lutChirpParamSize = row.lutChirpParamSize;
    return record;
}

// Truncated toward zero, then kept to the entry's low bits as the chip reads them.
std::int64_t truncated(double value)
{
    return static_cast<std::int64_t>(std::trunc(value));
}

void putS16(std::uint8_t* at, double value)
{
    // Going through 64 bits makes the narrowing keep the low 16 bits, while converting a double
    // that does not fit straight to 16 bits would be undefined. 40000 is stored as -25536.
    const auto entry = static_cast<std::int16_t>(truncated(value));
    // Copies the two bytes in host order, whatever the alignment of the target.
    std::memcpy(at, &entry, sizeof entry);
}

void printSection(DeviceMap map, Id id, const AdvChirpLutSection& s)
{
    const double* d = s.data;
    const std::uint8_t* b = s.byteData;
    // Prints the configured values in their own units, before scaling and truncation, so they can
    // differ slightly from what the chip receives.
    switch (id) {
    case Id::ProfileConfig:
    case Id::TxEnConfig:
    case Id::BpmEnConfig: {
        const char* name = id == Id::ProfileConfig ? "ProfileConfig"
                           : id == Id::TxEnConfig  ? "TxEnConfig"
                                                   : "BpmEnConfig";
        const char* field = id == Id::ProfileConfig ? "ProfileCfgData"
                            : id == Id::TxEnConfig  ? "TxEnCfgData"
                                                    : "BpmEnCfgData";
        std::printf(
            "Device map %u : Saving advChirpLUT%s with \nLUTAddrOff[%d]\n%s[0]=[%d]\n%s[1]=[%d]\n%s[2]=[%d]\n"
            "%s[3]=[%d] \n\n",
            map, name, s.lutAddressOffset, field, b[0], field, b[1], field, b[2], field, b[3]);
        break;
    }
    case Id::StartFreqConfig:
        std::printf(
            "Device map %u : Saving advChirpLUTStartFreqConfig with \nLUTAddrOff[%d]\nParamSize[%d]\n"
            "ParamScale[%d]\nStartFreqCfgData[0]=[%.6f] GHz\nStartFreqCfgData[1]=[%.6f] GHz\n"
            "StartFreqCfgData[2]=[%.6f] GHz\nStartFreqCfgData[3]=[%.6f] GHz \n\n",
            map, s.lutAddressOffset, s.paramSize, s.paramScale, d[0], d[1], d[2], d[3]);
        break;
    case Id::FreqSlopeConfig:
        std::printf(
            "Device map %u : Saving advChirpLUTFreqSlopeConfig with \nLUTAddrOff[%d]\n"
            "FreqSlopeCfgData[0]=[%.3f] MHz/us\nFreqSlopeCfgData[1]=[%.3f] MHz/us\n"
            "FreqSlopeCfgData[2]=[%.3f] MHz/us\nFreqSlopeCfgData[3]=[%.3f] MHz/us \n\n",
            map, s.lutAddressOffset, d[0], d[1], d[2], d[3]);
        break;
    case Id::IdleTimeConfig:
    case Id::ADCTimeConfig: {
        const char* name = id == Id::IdleTimeConfig ? "IdleTime" : "ADCTime";
        std::printf(
            "Device map %u : Saving advChirpLUT%sConfig with \nLUTAddrOff[%d]\nParamSize[%d]\nParamScale[%d]\n"
            "%sCfgData[0]=[%.2f] us\n%sCfgData[1]=[%.2f] us\n%sCfgData[2]=[%.2f] us\n%sCfgData[3]=[%.2f] us \n\n",
            map, name, s.lutAddressOffset, s.paramSize, s.paramScale, name, d[0], name, d[1], name, d[2], name, d[3]);
        break;
    }
    default: {
        // Relies on the three phase shift ids following one another in the enum, and on those
        // being the only ids left for this case.
        const int tx = static_cast<int>(id) - static_cast<int>(Id::Tx0PhShiftConfig);
        std::printf(
            "Device map %u : Saving advChirpLUTTx%dPhShiftConfig with \nLUTAddrOff[%d]\n"
            "Tx%dPhShiftCfgData[0]=[%.3f] deg\nTx%dPhShiftCfgData[1]=[%.3f] deg\n"
            "Tx%dPhShiftCfgData[2]=[%.3f] deg\nTx%dPhShiftCfgData[3]=[%.3f] deg \n\n",
            map, tx, s.lutAddressOffset, tx, d[0], tx, d[1], tx, d[2], tx, d[3]);
        break;
    }
    }
}

void packParam(int index, const AdvChirpConfig& record, const AdvChirpLutSection& section)
{
    const AdvChirpLutEntries entries = advChirpLutEntries(index, section);
    AdvChirpLutFillParams fill{};
    fill.chirpParamIndex = static_cast<std::uint8_t>(index);
    fill.chirpParamSize = record.lutChirpParamSize;
    fill.inputSize = record.numOfPatterns;
    FrontendState::Waveform& waveform = frontendState().waveform;
    // The library is told the same position at which it writes. Entries are packed one behind the
    // other, so the order of kParams has to agree with the offsets announced in the records.
    fill.lutGlobalOffset = waveform.advChirpLutFill;
    std::uint16_t used = 0;
    rlDevSetFillLUTBuff(&fill, entries.bytes, waveform.advChirpLut + waveform.advChirpLutFill, &used);
    // The library reports how many bytes it used, and the next parameter starts right behind them.
    waveform.advChirpLutFill = static_cast<std::uint16_t>(waveform.advChirpLutFill + used);
}

}  // namespace

AdvChirpLutEntries advChirpLutEntries(int paramIndex, const AdvChirpLutSection& section)
{
    AdvChirpLutEntries out{};
    // paramScale is a power of two: 0 leaves the values alone, 3 divides them by 8. Only start
    // frequency, idle time and ADC time use it.
    const double scale = std::ldexp(1.0, section.paramScale);
    for (int k = 0; k < kLutPatterns; ++k) {
        const double x = section.data[k];
        switch (kParams[paramIndex].section) {
        case Id::StartFreqConfig:
            // One step is 3.6 GHz / 2^26, times the scale. With paramScale 10, 0.9 GHz gives 0.9 *
            // 2^26 / (1024 * 3.6) = 16384. Two-byte entries lie at 2 * k and take eight bytes in
            // all, the others four.
            putS16(out.bytes + 2 * k, x * std::ldexp(1.0, 26) / (scale * 3.6));
            break;
        case Id::FreqSlopeConfig:
            // The factor is steps per MHz/us: 1 MHz/us gives 20.71, cut to 20. Negative slopes
            // keep their two's complement byte, so -1 MHz/us is stored as 236.
            out.bytes[k] = static_cast<std::uint8_t>(truncated(x * 20.712612345679013));
            break;
        case Id::IdleTimeConfig:
        case Id::ADCTimeConfig:
            // One step is 10 ns times the scale: 1.5 us gives 150 with paramScale 0 and 75 with
            // paramScale 1.
            putS16(out.bytes + 2 * k, x * 100 / scale);
            break;
        case Id::Tx0PhShiftConfig:
        case Id::Tx1PhShiftConfig:
        case Id::Tx2PhShiftConfig:
            // A full turn has 64 steps of 5.625 degrees: 90 degrees gives 16, and 5 degrees is cut
            // to 0.
            out.bytes[k] = static_cast<std::uint8_t>(truncated(x * 64 / 360));
            break;
        default:
            // Profile, transmit enable and BPM enable entries are plain bytes and are copied
            // without scaling.
            out.bytes[k] = section.byteData[k];
            break;
        }
    }
    return out;
}

std::int32_t MMWL_setAdvChirpParam(DeviceMap map, AdvChirpConfig& r)
{
    std::printf(
        "Device map %u : Calling rlSetAdvChirpConfig with \nchirpParamIdx[%d]\nresetMode[%d]\ndeltaResetPeriod[%d]"
        "\ndeltaParamUpdatePeriod[%d]\nsf0ChirpParamDelta[%d]\nsf1ChirpParamDelta[%d]\nsf2ChirpParamDelta[%d]"
        "\nsf3ChirpParamDelta[%d]\n",
        map, r.chirpParamIdx, r.resetMode, r.deltaResetPeriod, r.deltaParamUpdatePeriod, r.sf0ChirpParamDelta,
        r.sf1ChirpParamDelta, r.sf2ChirpParamDelta, r.sf3ChirpParamDelta);
    std::printf(
        "lutResetPeriod[%d]\nlutParamUpdatePeriod[%d]\nlutPatternAddressOffset[%d]\nnumOfPatterns[%d]"
        "\nlutBurstIndexOffset[%d]\nlutSfIndexOffset[%d]\nlutChirpParamSize[%d]\nlutChirpParamScale[%d]"
        "\nmaxTxPhShiftIntDither[%d] \n\n",
        r.lutResetPeriod, r.lutParamUpdatePeriod, r.lutPatternAddressOffset, r.numOfPatterns, r.lutBurstIndexOffset,
        r.lutSfIndexOffset, r.lutChirpParamSize, r.lutChirpParamScale, r.maxTxPhShiftIntDither);
    return fanOutRecord(MmwlCall::SetAdvChirpConfig, map, &r);
}

std::int32_t MMWL_saveAdvChirpLUTDataToFile(DeviceMap deviceMap)
{
    std::string text;
    // A byte takes at most three digits and a newline.
    text.reserve(4 * kAdvChirpLutBytes);
    // Dumps the entire table, one decimal number per line, including the zeros behind the filled
    // part.
    for (std::uint8_t byte : frontendState().waveform.advChirpLut) {
        text += std::to_string(byte);
        text += '\n';
    }
    // The device index in the name keeps the chips' files apart: index 2 writes
    // AdvChirpLUTData_2.txt in the working directory, replacing one from an earlier run.
    const std::string name = "AdvChirpLUTData_" + std::to_string(MMWL_deviceIndexFromMap(deviceMap)) + ".txt";
    std::FILE* file = std::fopen(name.c_str(), "wt");
    if (file == nullptr) {
        return -1;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
    // The close comes first in the condition, so the file is closed even when the write has
    // failed.
    return std::fclose(file) == 0 && written ? 0 : -1;
}

std::int32_t MMWL_advChirpConfig(DeviceMap map)
{
    FrontendState::Waveform& waveform = frontendState().waveform;
    // Each configuration builds the whole table; a second one must not append behind the first.
    std::memset(waveform.advChirpLut, 0, sizeof waveform.advChirpLut);
    waveform.advChirpLutFill = 0;
    for (int index = 0; index < kChirpParams; ++index) {
        AdvChirpConfig record = paramRecord(index);
        const std::int32_t result = MMWL_setAdvChirpParam(map, record);
        if (result != kMmwlOk) {
            std::printf("Device map %u : MMWL_advChirpConfig failed with error code %d \n\n", map, result);
            return result;
        }
        // Starts from zeros for each parameter, so no value of the previous section can carry
        // over; a scale that is not filled in stays 0, a factor of 1.
        AdvChirpLutSection section{};
        readAdvChirpLutSection(kParams[index].section, section);
        printSection(map, kParams[index].section, section);
        // Uses the record just sent, so that chip and table agree on entry size and number of
        // patterns.
        packParam(index, record, section);
    }
    // The loads start only now because all ten sections must be in the table first.
    for (int n = 0; n < kMaxChips; ++n) {
        if (!hasChip(map, n)) {
            continue;
        }
        const DeviceMap d = chipMap(n);
        const std::int32_t saved = MMWL_saveAdvChirpLUTDataToFile(d);
        // A dump that cannot be written ends the configuration before this chip's table is loaded,
        // so the working directory has to be writable.
        if (saved != 0) {
            std::printf("Device map %u : MMWL_saveAdvChirpLUTDataToFile failed with error code %d \n\n", d, saved);
            return saved;
        }
        std::printf("Device map %u : MMWL_saveAdvChirpLUTDataToFile success \n\n", d);
        for (std::uint16_t offset : kLutLoadOffsets) {
            AdvChirpLutLoad load{};
            load.lutAddressOffset = offset;
            // Only the filled part is sent, not the whole buffer.
            load.numBytes = waveform.advChirpLutFill;
            const std::int32_t loaded = rlSetMultiAdvChirpLUTConfig(d, &load, waveform.advChirpLut);
            if (loaded != kMmwlOk) {
                std::printf("Device map %u : rlSetMultiAdvChirpLUTConfig failed with error code %d \n\n", d, loaded);
                return loaded;
            }
            std::printf(
                "Device map %u : rlSetMultiAdvChirpLUTConfig success with lutAddressOffset = %d and numBytes = "
                "%d\n\n",
                d, load.lutAddressOffset, load.numBytes);
        }
    }
    return 0;
}
