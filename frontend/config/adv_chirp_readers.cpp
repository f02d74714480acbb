/*
 * Reads the advanced chirp settings and, one section at a time, the lookup table contents from the
 * shared configuration file. Both readers hand a callback to the line scanner, which offers it
 * key/value pairs until the callback returns true. The table reader first asks a layout helper for
 * the section's key prefix and value form, then builds its keys from the prefix. Fields whose keys
 * do not turn up keep the caller's values.
 */
#include "config/mmwave_config_parser.h"
#include "config_scanner.h"

#include <string>

void readAdvChirpConfig(AdvChirpConfig& c)
{
    scanConfigFile([&c](const ConfigPair& p) {
        setIfKey(p, "AdvChirp_chirpParamIdx", c.chirpParamIdx);
        setIfKey(p, "AdvChirp_resetMode", c.resetMode);
        setIfKey(p, "AdvChirp_deltaResetPeriod", c.deltaResetPeriod);
        setIfKey(p, "AdvChirp_deltaParamUpdatePeriod", c.deltaParamUpdatePeriod);
        setIfKey(p, "AdvChirp_sf0ChirpParamDelta", c.sf0ChirpParamDelta);
        setIfKey(p, "AdvChirp_sf1ChirpParamDelta", c.sf1ChirpParamDelta);
        setIfKey(p, "AdvChirp_sf2ChirpParamDelta", c.sf2ChirpParamDelta);
        setIfKey(p, "AdvChirp_sf3ChirpParamDelta", c.sf3ChirpParamDelta);
        setIfKey(p, "AdvChirp_lutResetPeriod", c.lutResetPeriod);
        setIfKey(p, "AdvChirp_lutParamUpdatePeriod", c.lutParamUpdatePeriod);
        setIfKey(p, "AdvChirp_lutPatternAddressOffset", c.lutPatternAddressOffset);
        setIfKey(p, "AdvChirp_numPatterns", c.numOfPatterns);
        setIfKey(p, "AdvChirp_lutBurstIndexOffset", c.lutBurstIndexOffset);
        setIfKey(p, "AdvChirp_lutSfIndexOffset", c.lutSfIndexOffset);
        setIfKey(p, "AdvChirp_lutChirpParamSize", c.lutChirpParamSize);
        setIfKey(p, "AdvChirp_lutChirpParamScale", c.lutChirpParamScale);
        // This key ends the scan, so the settings above must come earlier in the file; one placed
        // after it would not be read.
        return setIfKey(p, "AdvChirp_maxTxPhShifIntDither", c.maxTxPhShiftIntDither);
    });
}

namespace {

// Describes how one section is written in the file: its key prefix, whether it has ParamSize and
// ParamScale keys, and whether its Data values go to byteData or to data.
struct LutSectionLayout {
    const char* name;
    bool hasSizeAndScale;
    bool byteValues;
};

LutSectionLayout layoutOf(AdvChirpLutSectionId section)
{
    switch (section) {
    case AdvChirpLutSectionId::ProfileConfig:
        return {"AdvChirpLUT_ProfileConfig", false, true};
    case AdvChirpLutSectionId::StartFreqConfig:
        return {"AdvChirpLUT_StartFreqConfig", true, false};
    case AdvChirpLutSectionId::FreqSlopeConfig:
        return {"AdvChirpLUT_FreqSlopeConfig", false, false};
    case AdvChirpLutSectionId::IdleTimeConfig:
        return {"AdvChirpLUT_IdleTimeConfig", true, false};
    case AdvChirpLutSectionId::ADCTimeConfig:
        return {"AdvChirpLUT_ADCTimeConfig", true, false};
    case AdvChirpLutSectionId::TxEnConfig:
        return {"AdvChirpLUT_TxEnConfig", false, true};
    case AdvChirpLutSectionId::BpmEnConfig:
        return {"AdvChirpLUT_BpmEnConfig", false, true};
    case AdvChirpLutSectionId::Tx0PhShiftConfig:
        return {"AdvChirpLUT_Tx0PhShiftConfig", false, false};
    case AdvChirpLutSectionId::Tx1PhShiftConfig:
        return {"AdvChirpLUT_Tx1PhShiftConfig", false, false};
    case AdvChirpLutSectionId::Tx2PhShiftConfig:
        return {"AdvChirpLUT_Tx2PhShiftConfig", false, false};
    }
    return {"", false, false};
}

}  // namespace

void readAdvChirpLutSection(AdvChirpLutSectionId section, AdvChirpLutSection& lut)
{
    const LutSectionLayout layout = layoutOf(section);
    // For StartFreqConfig the first data key becomes AdvChirpLUT_StartFreqConfig_Data1. The keys
    // are built once here, since the callback runs again for each pair.
    const std::string prefix = std::string(layout.name) + "_";
    const std::string addrKey = prefix + "LUTAddrOff";
    const std::string sizeKey = prefix + "ParamSize";
    const std::string scaleKey = prefix + "ParamScale";
    std::string dataKeys[4];
    for (int i = 0; i < 4; ++i) {
        dataKeys[i] = prefix + "Data" + std::to_string(i + 1);
    }

    scanConfigFile([&](const ConfigPair& p) {
        setIfKey(p, addrKey.c_str(), lut.lutAddressOffset);
        // For sections without these keys, paramSize and paramScale stay as the caller set them.
        if (layout.hasSizeAndScale) {
            setIfKey(p, sizeKey.c_str(), lut.paramSize);
            setIfKey(p, scaleKey.c_str(), lut.paramScale);
        }
        for (int i = 0; i < 4; ++i) {
            if (layout.byteValues) {
                setIfKey(p, dataKeys[i].c_str(), lut.byteData[i]);
            } else {
                setIfKey(p, dataKeys[i].c_str(), lut.data[i]);
            }
        }
        // Data4 closes the section whatever its value, so the section's other keys must stand
        // before it.
        return p.is(dataKeys[3].c_str());
    });
}
