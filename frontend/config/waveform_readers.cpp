/*
 * Reads the profile, chirp and frame settings. Profiles and chirps come as repeated blocks: the
 * callback fills the current array element and moves on at the block's last key, until count
 * blocks are done. If the file holds fewer, the remaining elements keep the caller's values. The
 * frame reader fills one record and stops at the first triggerSelect.
 */
#include "config/mmwave_config_parser.h"
#include "config_scanner.h"

void readProfileConfig(ProfileConfig* profiles, int count)
{
    int current = 0;
    // Without this check a count of 0 would still write to the first element, and a negative count
    // would never equal current.
    if (count <= 0) {
        return;
    }
    scanConfigFile([&](const ConfigPair& p) {
        ProfileConfig& c = profiles[current];
        setIfKey(p, "profileId", c.profileId);
        setIfKey(p, "pfVcoSelect", c.pfVcoSelect);
        setUnsignedIfKey(p, "startFreqConst", c.startFreqConst);
        setUnsignedIfKey(p, "idleTimeConst", c.idleTimeConst);
        setUnsignedIfKey(p, "adcStartTimeConst", c.adcStartTimeConst);
        setUnsignedIfKey(p, "rampEndTime", c.rampEndTime);
        setUnsignedIfKey(p, "txOutPowerBackoffCode", c.txOutPowerBackoffCode);
        setUnsignedIfKey(p, "txPhaseShifter", c.txPhaseShifter);
        setIfKey(p, "freqSlopeConst", c.freqSlopeConst);
        setIfKey(p, "txStartTime", c.txStartTime);
        setIfKey(p, "numAdcSamples", c.numAdcSamples);
        setIfKey(p, "digOutSampleRate", c.digOutSampleRate);
        setIfKey(p, "hpfCornerFreq1", c.hpfCornerFreq1);
        setIfKey(p, "hpfCornerFreq2", c.hpfCornerFreq2);
        // rxGain must be the last key of its block. With count 2, the second one makes current 2
        // and ends the scan before profiles[2] could be used.
        if (setIfKey(p, "rxGain", c.rxGain)) {
            ++current;
        }
        return current == count;
    });
}

void readChirpConfig(ChirpConfig* chirps, int count)
{
    int current = 0;
    if (count <= 0) {
        return;
    }
    scanConfigFile([&](const ConfigPair& p) {
        ChirpConfig& c = chirps[current];
        setIfKey(p, "chirpStartIdx", c.chirpStartIdx);
        setIfKey(p, "chirpEndIdx", c.chirpEndIdx);
        setIfKey(p, "profileIdCPCFG", c.profileId);
        setUnsignedIfKey(p, "startFreqVar", c.startFreqVar);
        setIfKey(p, "freqSlopeVar", c.freqSlopeVar);
        setIfKey(p, "idleTimeVar", c.idleTimeVar);
        setIfKey(p, "adcStartTimeVar", c.adcStartTimeVar);
        if (setIfKey(p, "txEnable", c.txEnable)) {
            ++current;
        }
        return current == count;
    });
}

void readFrameConfig(FrameConfig& c)
{
    scanConfigFile([&c](const ConfigPair& p) {
        setIfKey(p, "chirpStartIdxFCF", c.chirpStartIdx);
        setIfKey(p, "chirpEndIdxFCF", c.chirpEndIdx);
        setIfKey(p, "loopCount", c.numLoops);
        setIfKey(p, "frameCount", c.numFrames);
        // Profile blocks carry this key as well, so the last one before triggerSelect is the value
        // that stays.
        setIfKey(p, "numAdcSamples", c.numAdcSamples);
        setUnsignedIfKey(p, "periodicity", c.framePeriodicity);
        setUnsignedIfKey(p, "triggerDelay", c.frameTriggerDelay);
        return setIfKey(p, "triggerSelect", c.triggerSelect);
    });
}
