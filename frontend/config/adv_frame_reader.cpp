/*
 * Fills the advanced frame record from sub-frame blocks, keeping one index for the sequence
 * settings and another for the data settings. numOfSubFrames sets both indices, and each then
 * steps down when the first key of its own block appears. The count must therefore precede the
 * blocks, and the scan ends once the data block of sub-frame 0 is complete.
 */
#include "config/mmwave_config_parser.h"
#include "config_scanner.h"

namespace {

constexpr int kNoSubFrame = -1;

bool isSubFrame(int index)
{
    return index >= 0 && index < kMaxSubFrames;
}

// Moves to the next block; never below "no sub-frame", however many blocks
// the file holds.
void stepDown(int& index)
{
    if (index > kNoSubFrame) {
        --index;
    }
}

}  // namespace

void readAdvFrameConfig(AdvFrameConfig& c)
{
    AdvFrameSequence& seq = c.frameSeq;
    AdvFrameData& data = c.frameData;
    int seqIndex = kNoSubFrame;
    int dataIndex = kNoSubFrame;

    scanConfigFile([&](const ConfigPair& p) {
        if (setIfKey(p, "numOfSubFrames", seq.numOfSubFrames)) {
            data.numSubFrames = seq.numOfSubFrames;
            // The index starts one past the top: with 2 sub-frames the first forceProfileIdx moves
            // it to 1 and the second to 0.
            seqIndex = seq.numOfSubFrames;
            dataIndex = seq.numOfSubFrames;
        }
        setIfKey(p, "forceProfile", seq.forceProfile);
        setIfKey(p, "loopBackCfg", seq.loopBackCfg);
        setIfKey(p, "numFrames", seq.numFrames);
        setIfKey(p, "triggerSelect", seq.triggerSelect);
        setUnsignedIfKey(p, "frameTrigDelay", seq.frameTrigDelay);

        // Stepping comes before the stores below, so that the key opening a block lands in the new
        // block.
        if (p.is("forceProfileIdx")) {
            stepDown(seqIndex);
        }
        if (p.is("numAdcSamplesAF")) {
            stepDown(dataIndex);
        }
        if (isSubFrame(seqIndex)) {
            AdvFrameSubFrameSeq& sub = seq.subFrameCfg[seqIndex];
            setIfKey(p, "forceProfileIdx", sub.forceProfileIdx);
            setIfKey(p, "chirpStartIdxAF", sub.chirpStartIdx);
            setIfKey(p, "numOfChirps", sub.numOfChirps);
            setIfKey(p, "numLoops", sub.numLoops);
            setUnsignedIfKey(p, "burstPeriodicity", sub.burstPeriodicity);
            setIfKey(p, "chirpStartIdxOffset", sub.chirpStartIdxOffset);
            setIfKey(p, "numOfBurst", sub.numOfBurst);
            setIfKey(p, "numOfBurstLoops", sub.numOfBurstLoops);
            setUnsignedIfKey(p, "subFramePeriodicity", sub.subFramePeriodicity);
        }
        if (!isSubFrame(dataIndex)) {
            return false;
        }
        AdvFrameSubFrameData& sub = data.subframeDataCfg[dataIndex];
        setIfKey(p, "numAdcSamplesAF", sub.numAdcSamples);
        if (!setIfKey(p, "numChirpsInDataPacket", sub.numChirpsInDataPacket)) {
            return false;
        }
        if (isSubFrame(seqIndex)) {
            const AdvFrameSubFrameSeq& s = seq.subFrameCfg[seqIndex];
            // Widening the first factor keeps the product in unsigned 32 bits: 64 chirps, 2 loops,
            // 1 burst and 1 burst loop give 128.
            sub.totalChirps = std::uint32_t{s.numOfChirps} * s.numLoops * s.numOfBurst * s.numOfBurstLoops;
        }
        return dataIndex == 0;
    });
}
