/*
 * Checks which lines of a configuration text each section reader takes, where it stops, and what
 * it leaves alone. A test loads a short text through the fixture, calls one or more readers on
 * records it owns and compares the fields. The readers get no file argument: they all work on the
 * one file that is currently open, so the position one call leaves behind must not matter to the
 * next. Records start zeroed or with a preset, which is how a field that was skipped can be told
 * from one that was read.
 */
#include "config/mmwave_config_parser.h"
#include "config_file_fixture.h"
#include "support/case_name.h"

namespace {

// Each reader stops at its section's last key: a key of the section placed after it belongs to a later
// section of the file and must leave the value read before it.
struct StopCase {
    const char* what;
    const char* text;
    // A plain function pointer is enough because the lambdas in the table capture nothing. Each
    // one fills its own zeroed record and widens a single field to long, so one table covers
    // readers with different record types.
    long (*read)();
    // The value in front of the stopping key. The text repeats the key with another value behind
    // it, so a reader that ran on would return, for instance, 15 instead of 1.
    long expected;
};

// ConfigFileTest is a test fixture already, so only the parameter interface is added;
// TestWithParam would bring in a second testing::Test base.
class ReaderStopTest : public ConfigFileTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(ReaderStopTest, AKeyAfterTheStoppingKeyIsNotRead)
{
    load(GetParam().text);
    EXPECT_EQ(GetParam().read(), GetParam().expected);
}

// Each text has the same three parts: the key with the expected value, the stopping key, and the
// key again with a different value. A new case needs two different values, or it would pass
// whether the reader stops or not.
INSTANTIATE_TEST_SUITE_P(
    Readers, ReaderStopTest,
    ::testing::Values(StopCase{"global settings stop at IsFlashConnected",
                               "CascadeDeviceMap=1\nIsFlashConnected=0\nCascadeDeviceMap=15\n",
                               [] {
                                   GlobalSettings s{};
                                   readGlobalSettings(s);
                                   return static_cast<long>(s.CascadeDeviceMap);
                               },
                               1},
                      StopCase{"channels stop at cascading", "channelRx=1\ncascading=0\nchannelRx=15\n",
                               [] {
                                   ChannelConfig c{};
                                   // The 2 is the caller's cascading mode. The line cascading=0
                                   // matters here only as the key that ends the section.
                                   readChannelConfig(c, 2);
                                   return static_cast<long>(c.rxChannelEn);
                               },
                               1},
                      StopCase{"data format stops at chInterleave", "adcFmt=1\nchInterleave=1\nadcFmt=2\n",
                               [] {
                                   DataFormatConfig c{};
                                   readDataFormatConfig(c);
                                   return static_cast<long>(c.adcFmt);
                               },
                               1},
                      StopCase{"programmable filter stops at progFiltFreqShift",
                               "progFiltLen=14\nprogFiltFreqShift=100\nprogFiltLen=20\n",
                               [] {
                                   ProgFilterConfig c{};
                                   readProgFilterConfig(c);
                                   return static_cast<long>(c.progFiltLen);
                               },
                               14},
                      StopCase{"frame stops at triggerSelect", "loopCount=64\ntriggerSelect=1\nloopCount=128\n",
                               [] {
                                   FrameConfig c{};
                                   readFrameConfig(c);
                                   // The key loopCount fills numLoops. A key that is itself called
                                   // numLoops belongs to the sub-frame blocks of the advanced
                                   // frame.
                                   return static_cast<long>(c.numLoops);
                               },
                               64}),
    caseName<StopCase>);

// Within the section a repeated key overwrites the earlier value: crcType goes from 0 to 2, then
// ackTimeout=50 ends the reading, so the 1 and the 60 behind it are not taken.
TEST_F(ConfigFileTest, LastOccurrenceBeforeTheTerminatingKeyWins)
{
    load("crcType=0\ncrcType=2\nackTimeout=50\ncrcType=1\nackTimeout=60\n");
    // 9 does not occur in the text, so a variable the reader failed to set would show up.
    std::uint8_t crcType = 9;
    std::uint32_t ackTimeout = 9;
    readCrcSettings(crcType, ackTimeout);
    EXPECT_EQ(crcType, 2);
    EXPECT_EQ(ackTimeout, 50u);
}

// This section has no stopping key, so the reader goes on to the end of the file. The foreign key
// hsiClk in the middle does not end it either: intfSel goes from 1 to 2 and cq0TransSize from 1 to
// 3 after it.
TEST_F(ConfigFileTest, AReaderWithoutTerminatingKeyTakesTheLastOccurrenceInTheFile)
{
    load("intfSel=1\ntransferFmtPkt0=6\ncq0TransSize=1\nhsiClk=9\nintfSel=2\ncq0TransSize=3\n");
    DataPathConfig path{};
    readDataPathConfig(path);
    EXPECT_EQ(path.intfSel, 2);
    EXPECT_EQ(path.transferFmtPkt0, 6);
    EXPECT_EQ(path.cq0TransSize, 3);
}

// triggerSelect occurs in both the plain and the advanced frame section, and the plain frame
// reader cannot tell them apart. It takes the first one, 2, and stops there, so a file must place
// the plain frame section before the advanced one.
TEST_F(ConfigFileTest, TheAdvancedFramesTriggerSelectEndsTheFrameReaderWhenItStandsFirst)
{
    load("numOfSubFrames=1\ntriggerSelect=2\nloopCount=64\ntriggerSelect=1\n");
    FrameConfig frame{};
    // 5 differs both from zero and from the 64 in the text, which proves that loopCount was
    // neither read nor cleared.
    frame.numLoops = 5;
    readFrameConfig(frame);
    EXPECT_EQ(frame.triggerSelect, 2);
    EXPECT_EQ(frame.numLoops, 5);
}

TEST_F(ConfigFileTest, EveryReaderRewindsTheSharedFile)
{
    // The CRC keys stand behind the global ones. Once they have been read the file position is
    // past CascadeDeviceMap, so the next reader finds it only by starting from the top again.
    load("CascadeDeviceMap=15\nIsFlashConnected=0\ncrcType=1\nackTimeout=1000\n");
    std::uint8_t crcType = 0;
    std::uint32_t ackTimeout = 0;
    readCrcSettings(crcType, ackTimeout);
    GlobalSettings settings{};
    readGlobalSettings(settings);
    readGlobalSettings(settings);
    EXPECT_EQ(settings.CascadeDeviceMap, 15);
    // Cleared so that the last check depends on a new read and not on the value left from the
    // first call.
    crcType = 0;
    readCrcSettings(crcType, ackTimeout);
    EXPECT_EQ(crcType, 1);
}

TEST_F(ConfigFileTest, MissingKeysLeaveTheCallersPresets)
{
    load("channelRx=15\ncascading=0\n");
    ChannelConfig channels{};
    // The text has no line for this field, so a 3 afterwards can only be the preset.
    channels.txChannelEn = 3;
    readChannelConfig(channels, 2);
    EXPECT_EQ(channels.rxChannelEn, 15);
    EXPECT_EQ(channels.txChannelEn, 3);
    EXPECT_EQ(channels.cascading, 2) << "the caller's cascading mode replaces the file's";
}

TEST_F(ConfigFileTest, AdcOutKeysReplaceOnlyTheirTwoBits)
{
    load("adcBits=5\nadcFormat=2\n");
    // Starting from all ones makes any bit that the reader clears outside its two fields visible.
    AdcOutConfig adcOut{0xFFFFFFFFu};
    readAdcOutConfig(adcOut);
    // adcBits=5 is cut to its low two bits, 01, which makes the last digit D. adcFormat=2 puts 10
    // into bits 16 and 17, which makes the fourth digit E. The other 28 bits stay set.
    EXPECT_EQ(adcOut.fmt, 0xFFFEFFFDu);
}

TEST_F(ConfigFileTest, ProfileBlocksFillTheArrayInOrderUpToTheCount)
{
    load(
        "profileId=0\nnumAdcSamples=256\nrxGain=30\n"
        "profileId=1\nnumAdcSamples=512\nrxGain=31\n"
        "profileId=2\nnumAdcSamples=128\nrxGain=32\n");
    // The array has one element more than the count passed in, so a reader that ignored the count
    // would fill one[1] from the second block.
    ProfileConfig one[2]{};
    readProfileConfig(one, 1);
    EXPECT_EQ(one[0].numAdcSamples, 256);
    EXPECT_EQ(one[0].rxGain, 30);
    EXPECT_EQ(one[1].numAdcSamples, 0) << "a count of 1 reads only the first block";

    ProfileConfig four[4]{};
    // Four blocks are asked for but the text has three. The 99 shows that running out of blocks
    // leaves the rest of the array as it was.
    four[3].profileId = 99;
    readProfileConfig(four, 4);
    EXPECT_EQ(four[1].profileId, 1);
    EXPECT_EQ(four[2].numAdcSamples, 128);
    EXPECT_EQ(four[2].rxGain, 32);
    EXPECT_EQ(four[3].profileId, 99) << "no fourth block: the element keeps its preset";
}

TEST_F(ConfigFileTest, ChirpBlocksEndAtTxEnable)
{
    // txEnable is the last key of a block, so the lines after the first one go to the next
    // element. The blocks need not hold the same keys: only the first sets startFreqVar and only
    // the second sets freqSlopeVar.
    load(
        "chirpStartIdx=0\nchirpEndIdx=0\nprofileIdCPCFG=1\nstartFreqVar=4294967295\ntxEnable=1\n"
        "chirpStartIdx=1\nchirpEndIdx=1\nfreqSlopeVar=7\ntxEnable=4\n");
    ChirpConfig chirps[2]{};
    readChirpConfig(chirps, 2);
    // The key is profileIdCPCFG, which keeps it apart from the profileId of the profile blocks.
    EXPECT_EQ(chirps[0].profileId, 1);
    EXPECT_EQ(chirps[0].startFreqVar, 4294967295u);
    EXPECT_EQ(chirps[0].txEnable, 1);
    EXPECT_EQ(chirps[1].chirpStartIdx, 1);
    EXPECT_EQ(chirps[1].freqSlopeVar, 7);
    EXPECT_EQ(chirps[1].txEnable, 4);
}

TEST_F(ConfigFileTest, AdvancedFrameBlocksFillTheSubFramesFromTheHighestDown)
{
    // With numOfSubFrames=2 the first block fills element 1 and the second element 0.
    // numChirpsInDataPacket closes a block, and after the block for element 0 the reader is done,
    // so the trailing numOfChirps=99 must not reach any element.
    load(
        "numOfSubFrames=2\nforceProfile=1\nnumFrames=10\ntriggerSelect=1\nframeTrigDelay=7\n"
        "forceProfileIdx=1\nchirpStartIdxAF=4\nnumOfChirps=2\nnumLoops=3\nnumOfBurst=4\nnumOfBurstLoops=5\n"
        "subFramePeriodicity=1000\nnumAdcSamplesAF=512\nnumChirpsInDataPacket=1\n"
        "forceProfileIdx=0\nchirpStartIdxAF=8\nnumOfChirps=6\nnumLoops=1\nnumOfBurst=1\nnumOfBurstLoops=1\n"
        "subFramePeriodicity=2000\nnumAdcSamplesAF=256\nnumChirpsInDataPacket=2\n"
        "numOfChirps=99\n");
    AdvFrameConfig adv{};
    readAdvFrameConfig(adv);
    const AdvFrameSequence& seq = adv.frameSeq;
    EXPECT_EQ(seq.numOfSubFrames, 2);
    // One key feeds two places: the count is stored in the frame sequence and again in the data
    // description.
    EXPECT_EQ(adv.frameData.numSubFrames, 2);
    EXPECT_EQ(seq.numFrames, 10);
    // frameTrigDelay stands behind triggerSelect, so that key does not end this reader as it ends
    // the plain frame reader.
    EXPECT_EQ(seq.frameTrigDelay, 7u);

    EXPECT_EQ(seq.subFrameCfg[1].forceProfileIdx, 1);
    EXPECT_EQ(seq.subFrameCfg[1].chirpStartIdx, 4);
    EXPECT_EQ(seq.subFrameCfg[1].subFramePeriodicity, 1000u);
    EXPECT_EQ(adv.frameData.subframeDataCfg[1].numAdcSamples, 512);
    // totalChirps has no key of its own; it is the product of chirps, loops, bursts and burst
    // loops, here 2 * 3 * 4 * 5 = 120.
    EXPECT_EQ(adv.frameData.subframeDataCfg[1].totalChirps, 2u * 3 * 4 * 5);

    EXPECT_EQ(seq.subFrameCfg[0].chirpStartIdx, 8);
    EXPECT_EQ(seq.subFrameCfg[0].numOfChirps, 6) << "the reader stops after sub-frame 0's data packet";
    EXPECT_EQ(adv.frameData.subframeDataCfg[0].numChirpsInDataPacket, 2);
    EXPECT_EQ(adv.frameData.subframeDataCfg[0].totalChirps, 6u);
}

TEST_F(ConfigFileTest, AdvancedFrameKeysOutsideTheFourSubFramesAreIgnored)
{
    // A count of 6 sends the three blocks to elements 5, 4 and 3. Only 3 lies inside the array of
    // four, so the first two blocks must be dropped while still being counted down. The two keys
    // before numOfSubFrames come before any element is chosen and must be dropped as well.
    load(
        "numOfChirps=11\nnumChirpsInDataPacket=3\n"
        "numOfSubFrames=6\n"
        "forceProfileIdx=5\nnumOfChirps=1\nnumAdcSamplesAF=1\nnumChirpsInDataPacket=1\n"
        "forceProfileIdx=4\nnumOfChirps=2\nnumAdcSamplesAF=2\nnumChirpsInDataPacket=2\n"
        "forceProfileIdx=3\nnumOfChirps=3\nnumAdcSamplesAF=3\nnumChirpsInDataPacket=3\n");
    AdvFrameConfig adv{};
    readAdvFrameConfig(adv);
    EXPECT_EQ(adv.frameSeq.subFrameCfg[3].numOfChirps, 3);
    EXPECT_EQ(adv.frameData.subframeDataCfg[3].numAdcSamples, 3);
    // Elements 0 to 2 have no block in the text. Zeros here show that neither the early keys nor
    // the blocks for 5 and 4 ended up in them.
    for (int sub = 0; sub < 3; ++sub) {
        EXPECT_EQ(adv.frameSeq.subFrameCfg[sub].numOfChirps, 0) << sub;
        EXPECT_EQ(adv.frameData.subframeDataCfg[sub].numChirpsInDataPacket, 0) << sub;
    }
}

TEST_F(ConfigFileTest, DynamicChirpWordsSetAllSixteenRows)
{
    load("chirpRowSel=16\nchirpNR1=5\nchirpNR3=-1\n");
    DynChirpConfig dyn{};
    readDynChirpConfig(dyn);
    EXPECT_EQ(dyn.chirpRowSelect, 16);
    // One key sets its word in every row, not only in the first. The missing chirpNR2 stays zero,
    // and -1 becomes 0xFFFFFFFF in the unsigned word.
    for (const DynChirpRow& row : dyn.chirpRow) {
        EXPECT_EQ(row.chirpNR1, 5u);
        EXPECT_EQ(row.chirpNR2, 0u);
        EXPECT_EQ(row.chirpNR3, 0xFFFFFFFFu);
    }
}

TEST_F(ConfigFileTest, LutSectionsReadTheirOwnKeysUpToData4)
{
    // The section name is part of each key, so both sections can share one file. Data4 ends a
    // section, which is why the second LUTAddrOff=99 must not replace the 4.
    load(
        "AdvChirpLUT_StartFreqConfig_LUTAddrOff=4\nAdvChirpLUT_StartFreqConfig_ParamSize=1\n"
        "AdvChirpLUT_StartFreqConfig_ParamScale=2\nAdvChirpLUT_StartFreqConfig_Data1=0.001\n"
        "AdvChirpLUT_StartFreqConfig_Data2=0.002\nAdvChirpLUT_StartFreqConfig_Data3=0\n"
        "AdvChirpLUT_StartFreqConfig_Data4=-0.001\nAdvChirpLUT_StartFreqConfig_LUTAddrOff=99\n"
        "AdvChirpLUT_TxEnConfig_LUTAddrOff=32\nAdvChirpLUT_TxEnConfig_ParamSize=3\n"
        "AdvChirpLUT_TxEnConfig_Data1=1\nAdvChirpLUT_TxEnConfig_Data2=2\nAdvChirpLUT_TxEnConfig_Data3=4\n"
        "AdvChirpLUT_TxEnConfig_Data4=7\n");
    AdvChirpLutSection startFreq{};
    readAdvChirpLutSection(AdvChirpLutSectionId::StartFreqConfig, startFreq);
    EXPECT_EQ(startFreq.lutAddressOffset, 4);
    EXPECT_EQ(startFreq.paramSize, 1);
    EXPECT_EQ(startFreq.paramScale, 2);
    EXPECT_DOUBLE_EQ(startFreq.data[0], 0.001);
    EXPECT_DOUBLE_EQ(startFreq.data[3], -0.001);

    AdvChirpLutSection txEnable{};
    // The text does contain a ParamSize line for this section. The preset 9 surviving shows that
    // the reader passes over it.
    txEnable.paramSize = 9;
    readAdvChirpLutSection(AdvChirpLutSectionId::TxEnConfig, txEnable);
    EXPECT_EQ(txEnable.lutAddressOffset, 32);
    EXPECT_EQ(txEnable.paramSize, 9) << "byte sections have no size key";
    // Sections of this kind store their values in byteData, while the start frequency section uses
    // the floating-point data array.
    EXPECT_EQ(txEnable.byteData[0], 1);
    EXPECT_EQ(txEnable.byteData[3], 7);
}

TEST_F(ConfigFileTest, SmallSectionsReadTheirKeys)
{
    // All the sections lie in one text, so each reader must find its own keys among foreign ones
    // that stand before and after them.
    load(
        "rxChanEn=15\nadcBitsD=2\nadcFmt=1\niqSwapSel=1\nchInterleave=1\nlpAdcMode=1\n"
        "laneClk=1\ndataRate=3\nhsiClk=9\nlanePosPolSel=218145\nvcoSelect=2\ncontModeRxGain=30\n"
        "profileId=3\ncoeffStartIdx=4\nprogFiltLen=14\nprogFiltFreqShift=100\n"
        "AdvChirp_chirpParamIdx=1\nAdvChirp_sf0ChirpParamDelta=-20000\nAdvChirp_numPatterns=4\n"
        "AdvChirp_maxTxPhShifIntDither=6\n");
    DataFormatConfig format{};
    readDataFormatConfig(format);
    EXPECT_EQ(format.rxChannelEn, 15);
    EXPECT_EQ(format.adcFmt, 1);
    // chInterleave ends the section, yet its own value is stored first.
    EXPECT_EQ(format.chInterleave, 1);
    LowPowerConfig lowPower{};
    readLowPowerConfig(lowPower);
    EXPECT_EQ(lowPower.lpAdcMode, 1);
    DataPathClockConfig clock{};
    readDataPathClockConfig(clock);
    EXPECT_EQ(clock.dataRate, 3);
    HsiClockConfig hsi{};
    readHsiClockConfig(hsi);
    EXPECT_EQ(hsi.hsiClk, 9);
    Csi2LaneConfig lanes{};
    readCsi2LaneConfig(lanes);
    EXPECT_EQ(lanes.lanePosPolSel, 218145u);
    ContModeConfig cont{};
    // There is no line for the sample rate in the text, so the 9000 must survive the read.
    cont.digOutSampleRate = 9000;
    readContModeConfig(cont);
    EXPECT_EQ(cont.vcoSelect, 2);
    // The key is contModeRxGain; a plain rxGain belongs to the profile blocks.
    EXPECT_EQ(cont.rxGain, 30);
    EXPECT_EQ(cont.digOutSampleRate, 9000);
    ProgFilterConfig filter{};
    readProgFilterConfig(filter);
    EXPECT_EQ(filter.profileId, 3);
    EXPECT_EQ(filter.progFiltFreqShift, 100);
    AdvChirpConfig advChirp{};
    readAdvChirpConfig(advChirp);
    EXPECT_EQ(advChirp.chirpParamIdx, 1);
    EXPECT_EQ(advChirp.sf0ChirpParamDelta, -20000);
    EXPECT_EQ(advChirp.numOfPatterns, 4);
    // The key in the text lacks the t that the field name has in Shift. The reader matches the key
    // as it is spelled there, so correcting the text alone would leave the field at zero.
    EXPECT_EQ(advChirp.maxTxPhShiftIntDither, 6);
}

}  // namespace
