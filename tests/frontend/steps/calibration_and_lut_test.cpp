// Calibration results stored to and restored from their files, and the
// advanced chirp LUT with its files, on the simulated cascade.

#include "config_steps_fixture.h"

#include "steps/adv_chirp_steps.h"
#include "steps/calibration_data_files.h"
#include "steps/data_path_steps.h"
#include "steps/rf_init_calibration_steps.h"
#include "support/case_name.h"

#include <mmwavelink/mmwl_errors.h>

namespace {

int lineCount(const std::string& text)
{
    return occurrences(text, "\n");
}

std::string firstLines(const std::string& text, int lines)
{
    // end stays just past the last line end found, so 0 lines give an empty text. The text must
    // hold at least the lines asked for.
    std::size_t end = 0;
    for (int k = 0; k < lines; ++k) {
        end = text.find('\n', end) + 1;
    }
    return text.substr(0, end);
}

TEST_F(ConfigStepsTest, CalibrationIsStoredPerChipAndASecondRunRestoresIt)
{
    // CalibStoreRestore 1 stores the results; the second half of the test sets it to 0, which
    // restores them.
    bringUp({{"CalibEnable", "1"}, {"CalibStoreRestore", "1"}});
    std::string out;
    ASSERT_EQ(run([] { return MMWL_basicStaticConfig(15); }, out), 0) << out;
    EXPECT_EQ(run([] { return MMWL_rfInitCalib(15); }, out), 0) << out;
    EXPECT_TRUE(contains(out, "Device map 15 : RF Init Calibration Configuration success \n\n")) << out;
    for (int n = 0; n < 4; ++n) {
        const std::string m = std::to_string(1 << n);
        EXPECT_TRUE(contains(out, "Device map " + m + " : Save Phase shifter Calibration Data to a file success"));
        // 342 words of 7 characters ("0x0003" and the line end) make 2394: three chunks, each of
        // two header words and 224 data bytes in 112 words, so 3 x 114 = 342. The phase shifter
        // file has one byte a line, 390 x 5 = 1950.
        const std::string calibration = readWholeFile(dir.file("CalibrationData_" + std::to_string(n) + ".txt"));
        EXPECT_EQ(calibration.size(), 2394u);
        EXPECT_EQ(lineCount(calibration), 342);
        const std::string phShift = readWholeFile(dir.file("PhShiftCalibrationData_" + std::to_string(n) + ".txt"));
        EXPECT_EQ(phShift.size(), 1950u);
        EXPECT_EQ(lineCount(phShift), 390);
    }
    // Chip 0's chunk 0 holds data bytes 0, 1, 2, 3...: each word little-endian.
    EXPECT_EQ(firstLines(readWholeFile(dir.file("CalibrationData_0.txt")), 4), "0x0003\n0x0000\n0x0100\n0x0302\n");
    // After two leading bytes comes the data of chip 1, which starts at 17 and rises by 2: 0x11,
    // 0x13.
    EXPECT_EQ(firstLines(readWholeFile(dir.file("PhShiftCalibrationData_1.txt")), 4), "0x00\n0x01\n0x11\n0x13\n");

    FrontendState& state = frontendState();
    // With the blocks in memory cleared, the values checked below can come only from the files.
    state.calibration = {};
    state.cascade.settings.CalibStoreRestore = 0;
    EXPECT_EQ(run([] { return MMWL_rfInitCalib(15); }, out), 0) << out;
    EXPECT_TRUE(contains(out, "Device map 8 : Calibration Data Restore Configuration success \n\n")) << out;
    EXPECT_FALSE(contains(out, "Save Calibration"));
    // The blocks keep the last chip's data: byte b of chunk c of chip 3 is b + 7c + 93.
    const CalibrationDataChunk& chunk = state.calibration.data.chunk[2];
    EXPECT_EQ(chunk.numOfChunk, 3);
    EXPECT_EQ(chunk.chunkId, 2);
    EXPECT_EQ(chunk.calData[5], 5 + 14 + 93);
    // 223 + 14 + 93 = 330, which wraps to 74 in a byte.
    EXPECT_EQ(chunk.calData[223], static_cast<std::uint8_t>(223 + 14 + 93));
    EXPECT_EQ(state.calibration.phShift.tx[1].calibApply, 1);
    // Byte b for transmitter t of chip n is 2b + t + 17n, here 6 + 1 + 51 = 58.
    EXPECT_EQ(state.calibration.phShift.tx[1].observedPhShiftData[3], 2 * 3 + 1 + 17 * 3);
}

TEST_F(ConfigStepsTest, ARestoreWithoutItsFilesOrFromAShortFileFailsWithTheLoadMessage)
{
    // Restore is asked for in a fresh directory, where no run has stored a file yet.
    bringUp({{"CascadeDeviceMap", "1"}, {"CalibEnable", "1"}, {"CalibStoreRestore", "0"}}, 0x01);
    std::string out;
    EXPECT_EQ(run([] { return MMWL_rfInitCalib(1); }, out), -1);
    EXPECT_TRUE(contains(out,
                         "PhShiftCalibrationData.txt does not exist or Error opening the file\n"
                         "Device map 1 : Load Phase shifter Calibration Data from a file failed with error -1"))
        << out;

    frontendState().calibration.data.chunk[0].numOfChunk = 3;
    ASSERT_EQ(MMWL_saveCalibDataToFile(1), 0);
    const std::string whole = readWholeFile(dir.file("CalibrationData_0.txt"));
    // An empty file, the first word alone, a cut within the first chunk of 114 words, and one word
    // short of the full 342.
    for (int lines : {0, 1, 100, 341}) {
        dir.write("CalibrationData_0.txt", firstLines(whole, lines));
        EXPECT_EQ(run([] { return MMWL_loadCalibDataFromFile(1); }, out), -1) << lines << " lines";
        EXPECT_EQ(out, "Device map 1 : CalibrationData file does not exist or Error opening the file\n\n");
    }
    // The full file loads again, so the failures above came from the missing lines alone.
    dir.write("CalibrationData_0.txt", whole);
    EXPECT_EQ(run([] { return MMWL_loadCalibDataFromFile(1); }, out), 0) << out;
}

class SilentRfInit : public ConfigStepsTest {
protected:
    // The number in the fault text is a chip index, so 2 is the chip of device map 4.
    SilentRfInit() : ConfigStepsTest("2:no-rf-init") {}
};

TEST_F(SilentRfInit, AFailedRfInitialisationStoresNothing)
{
    bringUp({{"CalibEnable", "1"}, {"CalibStoreRestore", "1"}});
    std::string out;
    EXPECT_EQ(run([] { return MMWL_rfInitCalib(15); }, out), kMmwlErrRespTimeout) << out;
    EXPECT_FALSE(contains(out, "Calibration Data Store"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("CalibrationData_0.txt")));
    EXPECT_EQ(readStatus(StatusByte::RfInit), 0);
}

struct LutCase {
    const char* what;
    int param;
    std::uint8_t scale;
    double value;
    int entry;
};

class LutEntries : public testing::TestWithParam<LutCase> {};

TEST_P(LutEntries, ConvertTheFileValueToDeviceUnits)
{
    const LutCase& c = GetParam();
    AdvChirpLutSection section{};
    section.paramScale = c.scale;
    // Only the third value is set, so the result also shows where an entry lies: bytes 4 and 5,
    // low byte first, for a 16-bit parameter, byte 2 for an 8-bit one.
    section.data[2] = c.value;
    const AdvChirpLutEntries entries = advChirpLutEntries(c.param, section);
    const bool wide = c.param == 1 || c.param == 3 || c.param == 4;
    // The cast brings back the sign: bytes 0x2F and 0xB7 form 0xB72F, which is -18641.
    const int entry = wide ? static_cast<std::int16_t>(entries.bytes[4] | entries.bytes[5] << 8) : entries.bytes[2];
    EXPECT_EQ(entry, c.entry);
}

INSTANTIATE_TEST_SUITE_P(AdvChirp, LutEntries,
                         testing::Values(LutCase{"start frequency 1 MHz", 1, 0, 0.001, 18641},
                                         LutCase{"start frequency 1 MHz scale 2", 1, 2, 0.001, 4660},
                                         LutCase{"negative start frequency", 1, 0, -0.001, -18641},
                                         LutCase{"slope 1 MHz per us", 2, 0, 1.0, 20},
                                         LutCase{"idle time 2.5 us scale 1", 3, 1, 2.5, 125},
                                         LutCase{"ADC start 1.5 us", 4, 0, 1.5, 150},
                                         LutCase{"phase 90 degrees", 7, 0, 90.0, 16},
                                         LutCase{"phase 359 degrees", 9, 0, 359.0, 63}),
                         caseName<LutCase>);

// Every LUT section with the values 1 to 4 and scale 0, after the given settings.
Settings withLutSections(Settings settings)
{
    const char* sections[] = {"ProfileConfig",    "StartFreqConfig", "FreqSlopeConfig", "IdleTimeConfig",
                              "ADCTimeConfig",    "TxEnConfig",      "BpmEnConfig",     "Tx0PhShiftConfig",
                              "Tx1PhShiftConfig", "Tx2PhShiftConfig"};
    for (const std::string s : sections) {
        settings.emplace_back("AdvChirpLUT_" + s + "_LUTAddrOff", "0");
        settings.emplace_back("AdvChirpLUT_" + s + "_ParamScale", "0");
        // The values are in the units of the file: Data1 of StartFreqConfig is 1 GHz.
        for (int k = 1; k <= 4; ++k) {
            settings.emplace_back("AdvChirpLUT_" + s + "_Data" + std::to_string(k), std::to_string(k));
        }
    }
    return settings;
}

TEST_F(ConfigStepsTest, TheAdvancedChirpLutIsSavedPerChipAndLoadedTwiceInsteadOfTheChirpTable)
{
    bringUp(withLutSections({{"CascadeDeviceMap", "3"}, {"LinkAdvChirpTest", "1"}}), 0x03);
    std::string out;
    ASSERT_EQ(run([] { return MMWL_basicStaticConfig(3) | MMWL_rfInitCalib(3); }, out), 0) << out;
    EXPECT_EQ(run([] { return MMWL_dataPathAndFmcwConfig(3); }, out), 0) << out;
    EXPECT_TRUE(contains(out, "Device map 3 : Advanced Chirp Configuration success")) << out;
    // The chirp table's lines begin with "Device ID", so their absence shows that the table was
    // not sent.
    EXPECT_FALSE(contains(out, "Device ID"));
    EXPECT_EQ(occurrences(out, "Device map 3 : Calling rlSetProfileConfig"), 4);
    EXPECT_TRUE(contains(out,
                         "Device map 3 : Saving advChirpLUTStartFreqConfig with \nLUTAddrOff[0]\nParamSize[0]\n"
                         "ParamScale[0]\nStartFreqCfgData[0]=[1.000000] GHz"))
        << out;
    // Ten parameters, each padded to 4 bytes: the 16-bit ones take 8.
    const int filled = 52;
    // 7 x 4 + 3 x 8 = 52 bytes go to each chip twice, at offset 0 and again at offset 100.
    for (int d : {1, 2}) {
        for (int offset : {0, 100}) {
            EXPECT_TRUE(contains(out, "Device map " + std::to_string(d) +
                                          " : rlSetMultiAdvChirpLUTConfig success with lutAddressOffset = " +
                                          std::to_string(offset) + " and numBytes = " + std::to_string(filled)));
        }
    }
    const std::string lut0 = readWholeFile(dir.file("AdvChirpLUTData_0.txt"));
    // One line per byte of the whole LUT, not only the 52 filled.
    EXPECT_EQ(lineCount(lut0), kAdvChirpLutBytes);
    EXPECT_EQ(lut0, readWholeFile(dir.file("AdvChirpLUTData_1.txt")));
    // The profile entries come first.
    EXPECT_EQ(firstLines(lut0, 4), "1\n2\n3\n4\n");

    EXPECT_EQ(run([] { return MMWL_advChirpConfig(3); }, out), 0);
    // The fill starts again at 0 on a second run: adding to the first would give 104.
    EXPECT_EQ(frontendState().waveform.advChirpLutFill, filled);
    EXPECT_EQ(readWholeFile(dir.file("AdvChirpLUTData_0.txt")), lut0);
}

}  // namespace
