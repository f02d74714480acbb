/*
 * Runs RadarProcessor::initialize with settings given as key and value pairs and checks what it
 * leaves behind: variables read back from the device, host tables, log lines, CSV headers and the
 * return code. Each test gets its own scratch directory as working directory, so relative names
 * such as log, bad.txt and gpu-frames.csv start out absent. Where log lines are examined, the
 * CapturedLog is created before the processor.
 */
#include "captured_log.h"
#include "radar_processor.h"
#include "scratch_directory.h"
#include "test_application.h"

#include "kernels/device_variables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using Keys = std::vector<std::pair<std::string, std::string>>;

// Most tests need a usable calibration file, since initialize returns -3 for a missing or
// unreadable one; the list is taken by value, so the caller's copy keeps its keys.
Keys withCalibration(Keys keys)
{
    keys.emplace_back("peakval", KELVARO_PEAKVAL_FILE);
    return keys;
}

// The newline is dropped; a missing or empty file gives an empty string, so a header comparison
// fails with a readable difference.
std::string firstLine(const fs::path& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// The caller names T, which has to match the type of the device variable because sizeof(T) bytes
// are copied. A failed copy is recorded with EXPECT_EQ: ASSERT_EQ returns without a value and
// would not compile here.
template <typename T, typename Symbol>
T readSymbol(const Symbol& symbol)
{
    T value{};
    EXPECT_EQ(cudaMemcpyFromSymbol(&value, symbol, sizeof(T), 0, cudaMemcpyDeviceToHost), cudaSuccess);
    return value;
}

class ProcessorInitialize : public testing::Test {
protected:
    // Outlives the locals of a test body, so processor, application and streams are destroyed
    // before the directory is removed.
    ScratchDirectory scratch;
};

// A device reset puts device variables back to their initial values, so a setting written before
// it would be lost by the time it is read here.
TEST_F(ProcessorInitialize, ConfiguredDeviceSettingsSurviveTheDeviceReset)
{
    TestApplication app(withCalibration({{"range", "short"},
                                         {"velocity_bin_size", "0.05"},
                                         {"range_corr", "0.3"},
                                         {"peak_pruning_range", "12"},
                                         {"peak_pruning_alt", "true"},
                                         {"replay_mode", "true"},
                                         {"debug_alternate_chain", "true"},
                                         {"debug_single_detection", "true"},
                                         {"debug_range_idx", "5"},
                                         {"debug_doppler_idx", "6"}}));
    RadarProcessor processor(app);
    ASSERT_EQ(processor.initialize(), 0);

    // No key gives this size directly: it goes with range set to short. The number is 5/128, exact
    // in binary, so an exact comparison is fair.
    EXPECT_EQ(readSymbol<float>(range_bin_size), 0.0390625f);
    EXPECT_EQ(readSymbol<float>(velocity_bin_size), 0.05f);
    EXPECT_EQ(readSymbol<float>(range_corr), 0.3f);
    EXPECT_EQ(readSymbol<float>(peak_pruning_range), 12.0f);
    // The switch is read as a float, so only zero or not zero is compared.
    EXPECT_NE(readSymbol<float>(peak_pruning_alt), 0.0f);
    EXPECT_TRUE(readSymbol<bool>(replay_mode));
    EXPECT_TRUE(readSymbol<bool>(debug_alternate_chain));
    EXPECT_TRUE(readSymbol<bool>(debug_single_detection));
    EXPECT_EQ(readSymbol<int>(debug_range_idx), 5);
    EXPECT_EQ(readSymbol<int>(debug_doppler_idx), 6);
    EXPECT_EQ(processor.shutdown(), 0);
}

TEST_F(ProcessorInitialize, BuildsTheTablesOfTheChain)
{
    TestApplication app(withCalibration({{"cfar_wr", "0"}, {"cfar_gd", "3"}}));
    CapturedLog cpu_log("CpuKernelLogger");
    RadarProcessor processor(app);
    ASSERT_EQ(processor.initialize(), 0);
    EXPECT_TRUE(fs::is_directory("log"));

    // The three threshold values may differ by up to four units in the last place; the settings
    // and counts have to match exactly.
    const cfar_settings& cfar = *processor.cfarSettings();
    EXPECT_EQ(cfar.type, 2);
    EXPECT_FLOAT_EQ(cfar.ca_threshold_factor, 1.9159927f);
    EXPECT_EQ(cfar.word14, 64);
    EXPECT_EQ(cfar.word15, 0);
    EXPECT_EQ(cfar.word22, 0);
    EXPECT_EQ(cfar.range_pfa, 0.4f);
    EXPECT_EQ(cfar.range_train_cells, 0);
    EXPECT_EQ(cfar.range_train_total, 0);
    EXPECT_EQ(cfar.range_guard_cells, 2);
    EXPECT_FLOAT_EQ(cfar.range_threshold_db, 1.5255253f);
    EXPECT_EQ(cfar.doppler_train_total, 16);
    EXPECT_EQ(cfar.doppler_guard_cells, 3);
    EXPECT_FLOAT_EQ(cfar.doppler_threshold_db, 2.7660539f);

    // Azimuth list: one channel per horizontal position, the lower one where two share it.
    const unsigned int* az = processor.azimuthIndices();
    // Most pairs sit beside a jump: channel 7 at position 7 is followed by 17 at position 8, and
    // 118 at position 55 by 8 at position 56. A table that merely repeated the position would pass
    // the first two pairs alone.
    const std::pair<int, unsigned int> az_cases[] = {{0, 0}, {7, 7}, {8, 17}, {55, 118}, {56, 8}, {63, 15}, {112, 127}};
    for (const auto& [position, channel] : az_cases) {
        EXPECT_EQ(az[position], channel) << "position " << position;
    }
    EXPECT_EQ(cpu_log.messages().size(), 5u);
    EXPECT_TRUE(cpu_log.contains("\tAzimuth Elements\t\t 128"));
    EXPECT_TRUE(cpu_log.contains("\tElevation Elements\t\t 64"));

    for (unsigned int c = 0; c < 192; ++c) {
        EXPECT_EQ(processor.peakValTable()[c].x, 1.0f);
        EXPECT_EQ(processor.peakValTable()[c].y, 0.0f);
    }

    const int* unwrap = processor.dopplerUnwrap();
    const float* phase = processor.dopplerUnwrapPhase();
    // At index d * 12 + t the three values fit (d - 64) + 128 * (t - 6): d = 0, t = 0 gives -64 -
    // 768 = -832, d = 127, t = 11 gives 63 + 640 = 703, and d = 64, t = 6 gives 0.
    EXPECT_EQ(unwrap[0], -832);
    EXPECT_EQ(unwrap[127 * 12 + 11], 703);
    EXPECT_EQ(unwrap[64 * 12 + 6], 0);
    EXPECT_EQ(phase[127 * 12 + 11], static_cast<float>(703 * M_PI / 768.0));

    const float* hann = processor.hannWindow();
    EXPECT_EQ(hann[0], 0.0f);
    // In rows of 256 this is row 64, column 128. A Hann window with period N is exactly 1 at N /
    // 2, whereas one with period N - 1 peaks between two samples when N is even.
    EXPECT_EQ(hann[64 * 256 + 128], 1.0f);
    EXPECT_EQ(processor.shutdown(), 0);
}

TEST_F(ProcessorInitialize, SilentLeavesOutTheArrayPrintout)
{
    TestApplication app(withCalibration({{"silent", "true"}}));
    CapturedLog cpu_log("CpuKernelLogger");
    RadarProcessor processor(app);
    ASSERT_EQ(processor.initialize(), 0);
    EXPECT_TRUE(cpu_log.messages().empty());
    processor.shutdown();
}

// Each case changes one dimension only, so the message has to name that key and its value, such as
// "Unsupported rows: 100". The processor is then destroyed without a shutdown.
TEST_F(ProcessorInitialize, RejectsDimensionsTheChainIsNotBuiltFor)
{
    const std::pair<const char*, const char*> cases[] = {
        {"rows", "100"}, {"cols", "128"}, {"channels", "96"}, {"frame_width", "2048"}, {"frame_height", "768"},
    };
    for (const auto& [key, value] : cases) {
        SCOPED_TRACE(key);
        TestApplication app(withCalibration({{key, value}}));
        CapturedLog log("RadarProcessor");
        RadarProcessor processor(app);
        EXPECT_NE(processor.initialize(), 0);
        EXPECT_TRUE(log.contains(std::string("Unsupported ") + key + ": " + value)) << key;
    }
}

TEST_F(ProcessorInitialize, FailsOnAMissingOrUnreadableCalibrationFile)
{
    std::ofstream("bad.txt") << "(1,0)::(1,0)\n";
    fs::create_directory("folder.txt");
    const std::pair<const char*, const char*> cases[] = {
        {"missing.txt", "Cannot find peakval file: missing.txt"},
        {"bad.txt", "Empty value in peakval file bad.txt, line 1, value 2"},
        {"folder.txt", "Cannot read peakval file: folder.txt"},
    };
    for (const auto& [path, message] : cases) {
        SCOPED_TRACE(path);
        // csv is on so that opening the CSV files too early would show up as a gpu-frames.csv.
        TestApplication app({{"peakval", path}, {"csv", "true"}});
        CapturedLog log("RadarProcessor");
        RadarProcessor processor(app);
        EXPECT_EQ(processor.initialize(), -3);
        EXPECT_TRUE(log.contains(message));
        EXPECT_FALSE(fs::exists("gpu-frames.csv")) << "CSV files are opened only after a good calibration";
    }
}

TEST_F(ProcessorInitialize, OpensBothCsvFilesWithTheirHeaders)
{
    TestApplication app(withCalibration({{"csv", "true"}}));
    RadarProcessor processor(app);
    ASSERT_EQ(processor.initialize(), 0);
    // Shutdown precedes the reading, as a header could until then still sit in an output buffer.
    EXPECT_EQ(processor.shutdown(), 0);
    EXPECT_EQ(firstLine("gpu-frames.csv"),
              "Frame_Number,Radar_Serial_Number,Range_Mode,Range_Bin_Size_m,Num_Detections,Num_Static_Points,"
              "Num_Clusters,vs_x,vs_y,vs_xy_mag,vs_alpha,Car_Velocity,Car_Yaw_Rate,Car_Turn_Radius,Timestamp");
    EXPECT_EQ(firstLine("gpu-detections.csv"),
              "Frame,Range (m),Velocity (m/s),Ground Velocity (m/s),X Position (m),Y Position (m),Z Position (m),"
              "SNR (dB),Azimuth (deg),Elevation (deg),Range Idx,Doppler Idx,Velocity Idx,Azimuth Idx,"
              "Elevation Idx,Cluster Number");
}

TEST_F(ProcessorInitialize, ReportsACsvFileThatCannotBeOpenedAndGoesOn)
{
    // Only the frames file gets a path whose directory does not exist; the detections file keeps
    // its default name and must still be opened.
    TestApplication app(withCalibration({{"csv", "true"}, {"frames_fname", "no/such/dir/frames.csv"}}));
    CapturedLog log("RadarProcessor");
    RadarProcessor processor(app);
    EXPECT_EQ(processor.initialize(), 0);
    EXPECT_TRUE(log.contains("Cannot open CSV file: no/such/dir/frames.csv"));
    EXPECT_TRUE(fs::exists("gpu-detections.csv"));
    EXPECT_EQ(processor.shutdown(), 0);
}

TEST_F(ProcessorInitialize, ALogPathThatIsAFileIsReportedAndIgnored)
{
    // The name has to be taken before initialize runs, so that the directory cannot be created.
    std::ofstream("log") << "not a directory";
    TestApplication app(withCalibration({}));
    CapturedLog log("RadarProcessor");
    RadarProcessor processor(app);
    EXPECT_EQ(processor.initialize(), 0);
    EXPECT_TRUE(log.contains("Cannot create log directory: -1"));
    processor.shutdown();
}

}  // namespace
