/*
 * Starts a RadarProcessor from lists of key-value settings and checks what initialize() leaves
 * behind: device variables, host tables, log messages and files. Most tests pass their settings
 * through one helper that selects direct reads and a valid calibration file, so that only the
 * setting under test can make the start fail. A return of -2 stands for a rejected setting and -3
 * for an unusable calibration file, while a log directory or CSV file that cannot be created is
 * only reported. Log captures are created before the processor starts, because the messages appear
 * during initialize().
 */
#include "gpu/radar_processor.h"
#include "support/captured_log.h"
#include "support/scratch_directory.h"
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

// Live capture would need the capture devices; direct reads open them only per frame.
Keys withCalibration(Keys keys)
{
    // The list is a copy, so the constant tables of the tests below can be passed in without being
    // changed.
    keys.insert(keys.begin(), {"disable_v4l", "true"});
    keys.emplace_back("peakval", KELVARO_PEAKVAL_FILE);
    return keys;
}

// A missing or empty file gives an empty string, so a header comparison then fails with a readable
// difference.
std::string firstLine(const fs::path& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// T has to be named by the caller and must match the size of the device variable, since sizeof(T)
// bytes are copied. A failed copy is recorded and the test goes on with a zero value.
template <typename T, typename Symbol>
T readSymbol(const Symbol& symbol)
{
    T value{};
    EXPECT_EQ(cudaMemcpyFromSymbol(&value, symbol, sizeof(T), 0, cudaMemcpyDeviceToHost), cudaSuccess);
    return value;
}

// Every test gets its own fixture object and with it a new ScratchDirectory. The tests use
// relative names such as "log" and "gpu-frames.csv", and several check that such a file does not
// exist, so leftovers from another test would matter.
class ProcessorInitialize : public testing::Test {
protected:
    ScratchDirectory scratch;
};

// The values are read back from the device after initialize() because a device reset discards what
// was written before it. A setting stored too early would show up here with its initial value.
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

    // No range_bin_size is given, so this value follows from the short range mode. It is 5/128,
    // which a float holds exactly, hence the plain comparison.
    EXPECT_EQ(readSymbol<float>(range_bin_size), 0.0390625f);
    EXPECT_EQ(readSymbol<float>(velocity_bin_size), 0.05f);
    EXPECT_EQ(readSymbol<float>(range_corr), 0.3f);
    EXPECT_EQ(readSymbol<float>(peak_pruning_range), 12.0f);
    // This switch is held as a float on the device, unlike the bool flags below, so any nonzero
    // value counts as on.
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
    // One window size is set to 0 and one guard size to 3; the other sizes keep their defaults, a
    // window of 8 and a guard of 2. The range and Doppler results therefore differ, and a mix-up
    // between the two directions shows.
    TestApplication app(withCalibration({{"cfar_wr", "0"}, {"cfar_gd", "3"}}));
    CapturedLog cpu_log("CpuKernelLogger");
    RadarProcessor processor(app);
    ASSERT_EQ(processor.initialize(), 0);
    EXPECT_TRUE(fs::is_directory("log"));

    const cfar_settings& cfar = *processor.cfarSettings();
    EXPECT_EQ(cfar.type, 2);
    EXPECT_FLOAT_EQ(cfar.ca_threshold_factor, 1.9159927f);
    EXPECT_EQ(cfar.word14, 64);
    EXPECT_EQ(cfar.word15, 0);
    EXPECT_EQ(cfar.word22, 0);
    EXPECT_EQ(cfar.range_pfa, 0.4f);
    EXPECT_EQ(cfar.range_train_cells, 0);
    // With a range window of 0 there are no training cells, yet the range threshold below must
    // still be a finite number.
    EXPECT_EQ(cfar.range_train_total, 0);
    EXPECT_EQ(cfar.range_guard_cells, 2);
    EXPECT_FLOAT_EQ(cfar.range_threshold_db, 1.5255253f);
    // The total counts both sides of the cell: 2 x 8 = 16.
    EXPECT_EQ(cfar.doppler_train_total, 16);
    EXPECT_EQ(cfar.doppler_guard_cells, 3);
    EXPECT_FLOAT_EQ(cfar.doppler_threshold_db, 2.7660539f);

    // Azimuth list: one channel per horizontal position, the lower one where two share it.
    const unsigned int* az = processor.azimuthIndices();
    // The positions are picked where the channel number jumps: 7 is still channel 7 but 8 is
    // channel 17, and 55 is channel 118 while 56 goes back to 8.
    const std::pair<int, unsigned int> az_cases[] = {{0, 0}, {7, 7}, {8, 17}, {55, 118}, {56, 8}, {63, 15}, {112, 127}};
    for (const auto& [position, channel] : az_cases) {
        EXPECT_EQ(az[position], channel) << "position " << position;
    }
    EXPECT_EQ(cpu_log.messages().size(), 5u);
    EXPECT_TRUE(cpu_log.contains("\tAzimuth Elements\t\t 128"));
    EXPECT_TRUE(cpu_log.contains("\tElevation Elements\t\t 64"));

    // The calibration file used here must give 1 + 0i for all 192 channels.
    for (unsigned int c = 0; c < 192; ++c) {
        EXPECT_EQ(processor.peakValTable()[c].x, 1.0f);
        EXPECT_EQ(processor.peakValTable()[c].y, 0.0f);
    }

    // The table has 128 rows of 12 columns. The three checked entries fit (row - 64) + 128 x
    // (column - 6): the first is -64 - 768 = -832, the last 63 + 640 = 703, and row 64, column 6
    // gives 0.
    const int* unwrap = processor.dopplerUnwrap();
    const float* phase = processor.dopplerUnwrapPhase();
    EXPECT_EQ(unwrap[0], -832);
    EXPECT_EQ(unwrap[127 * 12 + 11], 703);
    EXPECT_EQ(unwrap[64 * 12 + 6], 0);
    // The phase is the unwrapped index times pi / 768, worked out in double and rounded once to
    // float; the exact comparison depends on that order.
    EXPECT_EQ(phase[127 * 12 + 11], static_cast<float>(703 * M_PI / 768.0));

    // The window is 0 in the first cell and exactly 1 at row 64, column 128. That holds when the
    // lengths 128 and 256 are the divisors; with 127 and 255 the peak would fall between cells and
    // stay below 1.
    const float* hann = processor.hannWindow();
    EXPECT_EQ(hann[0], 0.0f);
    EXPECT_EQ(hann[64 * 256 + 128], 1.0f);
    EXPECT_EQ(processor.shutdown(), 0);
}

// Without this key the same start logs five messages, as the table test above expects, so an empty
// log means that the whole printout was skipped.
TEST_F(ProcessorInitialize, SilentLeavesOutTheArrayPrintout)
{
    TestApplication app(withCalibration({{"silent", "true"}}));
    CapturedLog cpu_log("CpuKernelLogger");
    RadarProcessor processor(app);
    ASSERT_EQ(processor.initialize(), 0);
    EXPECT_TRUE(cpu_log.messages().empty());
    processor.shutdown();
}

// Each case changes one dimension and leaves the rest at their defaults, so the message must name
// exactly that key and repeat the refused value. The status need only be nonzero here.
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

// Settings that would end in a CUDA error, a flood of device prints or datagrams that receivers
// reject are refused before anything is allocated, naming the key.
TEST_F(ProcessorInitialize, RejectsSettingsTheChainCannotWorkWith)
{
    // The values lie on or beyond a limit. Cut to 16 bits, 0x10005 would become 5 and pass, so the
    // range check has to see the full number. A window of 8 plus a guard of 2147483647 exceeds a
    // 32-bit int, so the sum needs a wider type or a check that avoids adding. As floats, 1e39 is
    // too large and 1e-50 rounds to 0, which is why both are refused although a double can hold
    // them.
    const std::pair<Keys, const char*> cases[] = {
        {{{"position_id", "65535"}}, "position_id must be from 0 to 65534: 65535"},
        {{{"position_id", "-1"}}, "position_id must be from 0 to 65534: -1"},
        {{{"position_id", "131071"}}, "position_id must be from 0 to 65534: 131071"},
        {{{"position_id", "0x10005"}}, "position_id must be from 0 to 65534: 65541"},
        {{{"cfar_wr", "1000"}}, "CFAR window does not fit the 128 x 256 map: cfar_wr 1000 + cfar_gr 2 is over 128"},
        {{{"cfar_gr", "2147483647"}},
         "CFAR window does not fit the 128 x 256 map: cfar_wr 8 + cfar_gr 2147483647 is over 128"},
        {{{"cfar_wd", "127"}}, "CFAR window does not fit the 128 x 256 map: cfar_wd 127 + cfar_gd 2 is over 128"},
        {{{"cfar_wr", "-1"}}, "CFAR window sizes cannot be negative: cfar_wr -1, cfar_gr 2"},
        {{{"cfar_gd", "-2"}}, "CFAR window sizes cannot be negative: cfar_wd 8, cfar_gd -2"},
        {{{"rvc_max_clusters", "0"}}, "rvc_max_clusters must be from 1 to 4092: 0"},
        {{{"rvc_max_clusters", "-1"}}, "rvc_max_clusters must be from 1 to 4092: -1"},
        {{{"rvc_max_clusters", "100000000"}}, "rvc_max_clusters must be from 1 to 4092: 100000000"},
        {{{"range_bin_size", "0"}}, "range_bin_size must be a positive finite single-precision number: 0"},
        {{{"range_bin_size", "-1"}}, "range_bin_size must be a positive finite single-precision number: -1"},
        {{{"range_bin_size", "1e39"}}, "range_bin_size must be a positive finite single-precision number: 1e39"},
        {{{"velocity_bin_size", "0"}}, "velocity_bin_size must be a positive finite single-precision number: 0"},
        {{{"velocity_bin_size", "1e-50"}},
         "velocity_bin_size must be a positive finite single-precision number: 1e-50"},
        {{{"velocity_bin_size", "-0.0409"}},
         "velocity_bin_size must be a positive finite single-precision number: -0.0409"},
        {{{"range_corr", "-1e39"}}, "range_corr must be a finite single-precision number: -1e39"},
        {{{"rvc_extrinsics", "true"}, {"car_axle_to_radar_x", "0"}},
         "car_axle_to_radar_x must be a finite single-precision number other than 0: 0"},
        {{{"rvc_extrinsics", "true"}, {"car_axle_to_radar_y", "1e39"}},
         "car_axle_to_radar_y must be a finite single-precision number: 1e39"},
        {{{"rvc_extrinsics", "true"}, {"car_radar_mount_angle", "-1e39"}},
         "car_radar_mount_angle must be a finite single-precision number: -1e39"},
    };
    for (const auto& [keys, message] : cases) {
        SCOPED_TRACE(message);
        TestApplication app(withCalibration(keys));
        CapturedLog log("RadarProcessor");
        RadarProcessor processor(app);
        EXPECT_EQ(processor.initialize(), -2);
        EXPECT_TRUE(log.contains(message));
        // All cases share one scratch directory, so a directory created by one of them would also
        // fail the cases after it.
        EXPECT_FALSE(fs::exists("log")) << "nothing is set up after a rejected setting";
    }
}

// Window plus guard may reach 128 exactly: 126 + 2 in range and 0 + 128 in Doppler. One more is
// refused by the test above, as are position_id 65535 and, for clusters, values outside 1 to 4092.
TEST_F(ProcessorInitialize, AcceptsTheLargestSettingsThatFit)
{
    TestApplication app(withCalibration({{"position_id", "65534"},
                                         {"cfar_wr", "126"},
                                         {"cfar_gr", "2"},
                                         {"cfar_wd", "0"},
                                         {"cfar_gd", "128"},
                                         {"rvc_max_clusters", "4092"}}));
    RadarProcessor processor(app);
    ASSERT_EQ(processor.initialize(), 0);
    EXPECT_EQ(processor.positionId(), 65534u);
    EXPECT_EQ(processor.cfarSettings()->range_train_cells, 126);
    EXPECT_EQ(processor.cfarSettings()->doppler_guard_cells, 128);
    EXPECT_EQ(processor.shutdown(), 0);
}

// Values that only change a printout, turn a step off or move an offset still give an output that
// means something; the vehicle geometry matters only while the vehicle motion is derived.
TEST_F(ProcessorInitialize, AcceptsSettingsWhoseEffectIsDefined)
{
    // A bin size of 1e-30 is tiny but still a nonzero float, unlike the refused 1e-50. The axle
    // offset of 0 and the mount angle of 1e39 pass only because rvc_extrinsics is not set; with it
    // they are errors.
    TestApplication app(withCalibration({{"range_corr", "-3"},
                                         {"velocity_bin_size", "1e-30"},
                                         {"cfar_pfar", "-1"},
                                         {"cfar_pfad", "1e39"},
                                         {"rvc_protocol", "7"},
                                         {"rvc_static_points_limit", "-1"},
                                         {"peak_pruning_range", "-1"},
                                         {"car_axle_to_radar_x", "0"},
                                         {"car_radar_mount_angle", "1e39"}}));
    RadarProcessor processor(app);
    ASSERT_EQ(processor.initialize(), 0);
    EXPECT_EQ(processor.shutdown(), 0);
}

// The writer is called without initialize(), so it must not depend on anything set up there.
TEST_F(ProcessorInitialize, ADumpThatCannotBeWrittenWholeIsAnError)
{
    TestApplication app(withCalibration({}));
    RadarProcessor processor(app);
    CapturedLog log("RadarProcessor");
    const std::vector<char> data(1 << 20, 'x');
    // On Linux /dev/full opens normally and fails writes with a "no space left" error. Buffered
    // output may report this only when it is flushed, so the result has to be checked up to the
    // end of the write.
    EXPECT_EQ(processor.writeBinaryFile("/dev/full", data.data(), static_cast<uint32_t>(data.size())), -1);
    EXPECT_TRUE(log.contains("Error writing /dev/full"));
    EXPECT_EQ(processor.writeBinaryFile("dump.bin", data.data(), static_cast<uint32_t>(data.size())), 0);
    EXPECT_EQ(fs::file_size("dump.bin"), data.size());
    // Here opening already fails, which has its own message but the same return value.
    EXPECT_EQ(processor.writeBinaryFile("no/such/dir/dump.bin", data.data(), 1), -1);
    EXPECT_TRUE(log.contains("Unable to write to no/such/dir/dump.bin"));
}

TEST_F(ProcessorInitialize, FailsOnAMissingOrUnreadableCalibrationFile)
{
    // Each temporary stream closes at the end of its statement, so the files are complete before a
    // processor reads them.
    std::ofstream("bad.txt") << "(1,0)::(1,0)\n";
    std::ofstream("no-reference.txt") << "\n(1,0):(1,0)\n";
    fs::create_directory("folder.txt");
    const std::pair<const char*, const char*> cases[] = {
        {"missing.txt", "Cannot find peakval file: missing.txt"},
        {"bad.txt", "Empty value in peakval file bad.txt, line 1, value 2"},
        {"no-reference.txt", "No reference value in peakval file no-reference.txt, line 1, value 1"},
        {"folder.txt", "Cannot read peakval file: folder.txt"},
    };
    for (const auto& [path, message] : cases) {
        SCOPED_TRACE(path);
        // The helper is not used here because it would append a valid peakval entry to the one
        // under test. CSV output is switched on so that the absence of the file below means
        // something.
        TestApplication app({{"peakval", path}, {"csv", "true"}});
        CapturedLog log("RadarProcessor");
        RadarProcessor processor(app);
        EXPECT_EQ(processor.initialize(), -3);
        EXPECT_TRUE(log.contains(message));
        EXPECT_FALSE(fs::exists("gpu-frames.csv")) << "CSV files are opened only after a good calibration";
    }
}

// The header lines are read only after shutdown, since text still waiting in a stream buffer would
// not be in the file. They fix the column order, 15 columns per frame and 16 per detection, for
// whoever parses the files.
TEST_F(ProcessorInitialize, OpensBothCsvFilesWithTheirHeaders)
{
    TestApplication app(withCalibration({{"csv", "true"}}));
    RadarProcessor processor(app);
    ASSERT_EQ(processor.initialize(), 0);
    EXPECT_EQ(processor.shutdown(), 0);
    EXPECT_EQ(firstLine("gpu-frames.csv"),
              "Frame_Number,Radar_Serial_Number,Range_Mode,Range_Bin_Size_m,Num_Detections,Num_Static_Points,"
              "Num_Clusters,vs_x,vs_y,vs_xy_mag,vs_alpha,Car_Velocity,Car_Yaw_Rate,Car_Turn_Radius,Timestamp");
    EXPECT_EQ(firstLine("gpu-detections.csv"),
              "Frame,Range (m),Velocity (m/s),Ground Velocity (m/s),X Position (m),Y Position (m),Z Position (m),"
              "SNR (dB),Azimuth (deg),Elevation (deg),Range Idx,Doppler Idx,Velocity Idx,Azimuth Idx,"
              "Elevation Idx,Cluster Number");
}

// Only the frames file gets a bad path. The start still returns 0 and the detections file is
// created, so each CSV file is opened independently of the other.
TEST_F(ProcessorInitialize, ReportsACsvFileThatCannotBeOpenedAndGoesOn)
{
    TestApplication app(withCalibration({{"csv", "true"}, {"frames_fname", "no/such/dir/frames.csv"}}));
    CapturedLog log("RadarProcessor");
    RadarProcessor processor(app);
    EXPECT_EQ(processor.initialize(), 0);
    EXPECT_TRUE(log.contains("Cannot open CSV file: no/such/dir/frames.csv"));
    EXPECT_TRUE(fs::exists("gpu-detections.csv"));
    EXPECT_EQ(processor.shutdown(), 0);
}

// A regular file already holds the name, so the directory cannot be created. The start reports
// this and still succeeds.
TEST_F(ProcessorInitialize, ALogPathThatIsAFileIsReportedAndIgnored)
{
    std::ofstream("log") << "not a directory";
    TestApplication app(withCalibration({}));
    CapturedLog log("RadarProcessor");
    RadarProcessor processor(app);
    EXPECT_EQ(processor.initialize(), 0);
    EXPECT_TRUE(log.contains("Cannot create log directory: -1"));
    processor.shutdown();
}

}  // namespace
