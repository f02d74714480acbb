/*
 * Checks what constructing a RadarProcessor does with the application's settings: which keys it
 * fills in or overrides, and how the results reach its host accessors, the device variables and
 * the logger. The tests build a TestApplication from the given keys and then a processor on it,
 * and never call initialize(), so the values read back are in place once the constructor returns.
 * A table drives the key checks through expectKey, and readSymbol fetches the device copies. The
 * last test instead calls setDimensions repeatedly on one processor and checks the sizes derived
 * from it.
 */
#include "gpu/radar_processor.h"
#include "test_application.h"

#include "kernels/device_variables.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace {

using Value = std::variant<bool, int, float, std::string>;
using Keys = std::vector<std::pair<std::string, std::string>>;

// One row of the table: the keys set before construction and the keys to look up afterwards. Keys
// that a row does not list in expected are not checked, so a row can concentrate on one rule.
struct ConfigCase {
    const char* name;
    Keys given;
    // The type held by the Value selects the getter, so text is wrapped in std::string; with some
    // standard libraries a bare literal would convert to bool instead.
    std::vector<std::pair<std::string, Value>> expected;
};

// Tries the alternatives in turn; get_if gives null unless the variant holds that type, so exactly
// one comparison runs for a key.
void expectKey(Poco::Util::AbstractConfiguration& config, const std::string& key, const Value& value)
{
    SCOPED_TRACE(key);
    if (const bool* b = std::get_if<bool>(&value)) {
        EXPECT_EQ(config.getBool(key), *b);
    } else if (const int* i = std::get_if<int>(&value)) {
        EXPECT_EQ(config.getInt(key), *i);
    } else if (const float* f = std::get_if<float>(&value)) {
        // Narrowed to float before comparing: 0.175 as a double differs from 0.175f, so an exact
        // comparison without the cast would fail.
        EXPECT_EQ(static_cast<float>(config.getDouble(key)), *f);
    } else {
        EXPECT_EQ(config.getString(key), std::get<std::string>(value));
    }
}

// Relative to medium (0.390625), the bin size is a tenth for short, double for long and four times
// for ultra-long. An explicit range_bin_size wins, and names are case-sensitive: "Long" gets the
// medium size but keeps its text. The presence of calibration_mode is what counts, so even "false"
// turns csv on and sets num_frames to 10; a given num_frames survives, a given csv does not.
// Likewise rawfile overrides read_file "false".
const std::vector<ConfigCase> kCases = {
    {"no settings",
     {},
     {{"range", std::string("medium")},
      {"range_bin_size", 0.390625f},
      {"velocity_bin_size", 0.0409f},
      {"csv", false},
      {"read_file", false},
      {"num_frames", 0},
      {"peak_pruning", true},
      {"radar_vel_corr", true},
      {"rows", 128},
      {"cols", 256},
      {"channels", 192},
      {"rvc_protocol", 2},
      {"cfar_wr", 8},
      {"cfar_pfar", 0.4f},
      {"range_corr", 0.175f},
      {"peak_pruning_range", 15.0f},
      {"rvc_eps_dbscan", 0.2f},
      {"peakval", std::string("config/PeakValMat_12x16_complex_1005_radome.txt")},
      {"frames_fname", std::string("gpu-frames.csv")},
      {"detections_fname", std::string("gpu-detections.csv")},
      {"metadata_fname", std::string("gpu-metadata.json")},
      {"logdir", std::string("log/")}}},
    {"short range", {{"range", "short"}}, {{"range_bin_size", 0.0390625f}}},
    {"long range", {{"range", "long"}}, {{"range_bin_size", 0.78125f}, {"range", std::string("long")}}},
    {"ultra-long range", {{"range", "ultra-long"}}, {{"range_bin_size", 1.5625f}}},
    {"bin size given wins over range",
     {{"range", "long"}, {"range_bin_size", "0.5"}},
     {{"range_bin_size", 0.5f}, {"range", std::string("long")}}},
    {"unsupported range keeps its text",
     {{"range", "Long"}},
     {{"range_bin_size", 0.390625f}, {"range", std::string("Long")}}},
    {"calibration mode alone",
     {{"calibration_mode", "true"}},
     {{"num_frames", 10},
      {"csv", true},
      {"range", std::string("medium")},
      {"range_bin_size", 0.390625f},
      {"velocity_bin_size", 0.0409f}}},
    {"calibration mode keeps a frame limit", {{"calibration_mode", "true"}, {"num_frames", "3"}}, {{"num_frames", 3}}},
    {"calibration mode forces csv", {{"calibration_mode", "true"}, {"csv", "false"}}, {{"csv", true}}},
    {"calibration mode is on whatever its value", {{"calibration_mode", "false"}}, {{"csv", true}, {"num_frames", 10}}},
    {"calibration mode keeps a given range",
     {{"calibration_mode", "true"}, {"range", "long"}},
     {{"range_bin_size", 0.78125f}}},
    {"raw file turns replay on", {{"rawfile", "x.raw"}, {"read_file", "false"}}, {{"read_file", true}}},
    {"raw folder turns replay on", {{"rawfolder", "recordings"}}, {{"read_file", true}}},
    {"given keys are left alone",
     {{"cfar_wr", "4"}, {"debug_save_im_data", "1"}},
     {{"cfar_wr", 4}, {"debug_save_im_data", 1}, {"cfar_wd", 8}}},
};

// The Matrix prefix gives this suite a registered name of its own, so the plain TESTs called
// ConfigDefaults below do not clash with its fixture class.
class ConfigDefaults : public testing::TestWithParam<ConfigCase> {};

TEST_P(ConfigDefaults, FillsAndSwitchesKeys)
{
    // The keys must be in the application before the processor is built, because its constructor
    // is what reads and completes them.
    TestApplication app(GetParam().given);
    RadarProcessor processor(app);
    for (const auto& [key, value] : GetParam().expected) {
        expectKey(app.config(), key, value);
    }
}

INSTANTIATE_TEST_SUITE_P(Matrix, ConfigDefaults, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ConfigCase>& info) {
                             // GoogleTest accepts letters, digits and underscores in a parameter
                             // name, so "ultra-long range" becomes "ultra_long_range". Row names
                             // must still differ after this replacement, as duplicates are
                             // rejected.
                             std::string name = info.param.name;
                             for (char& c : name) {
                                 // The cast keeps the argument in the range isalnum is defined
                                 // for; a negative char would be undefined behaviour.
                                 if (!std::isalnum(static_cast<unsigned char>(c))) {
                                     c = '_';
                                 }
                             }
                             return name;
                         });

// Copies sizeof(T) bytes out of a device variable, so T has to match the variable's device type.
// It is named at the call because it cannot be deduced. A failed copy is recorded as a test
// failure.
template <typename T, typename Symbol>
T readSymbol(const Symbol& symbol)
{
    T value{};
    EXPECT_EQ(cudaMemcpyFromSymbol(&value, symbol, sizeof(T), 0, cudaMemcpyDeviceToHost), cudaSuccess);
    return value;
}

TEST(ConfigDefaults, HostMembersAndDeviceCopiesFollowTheKeys)
{
    // The values differ from the defaults where the table above lists one, so a copy that kept the
    // default would show: long gives 0.78125, not 0.390625.
    TestApplication app({{"range", "long"},
                         {"velocity_bin_size", "0.05"},
                         {"position_id", "7"},
                         {"range_corr", "0.3"},
                         {"peak_pruning_alt", "true"},
                         {"replay_mode", "true"},
                         {"debug_range_idx", "5"},
                         {"debug_doppler_idx", "6"}});
    RadarProcessor processor(app);

    EXPECT_EQ(processor.positionId(), 7u);
    EXPECT_EQ(processor.rangeBinSize(), 0.78125f);
    EXPECT_EQ(processor.velocityBinSize(), 0.05f);
    EXPECT_EQ(readSymbol<float>(range_bin_size), 0.78125f);
    EXPECT_EQ(readSymbol<float>(velocity_bin_size), 0.05f);
    EXPECT_EQ(readSymbol<float>(range_corr), 0.3f);
    // The key is a boolean but the device variable is read as a float, so the check asks for
    // non-zero rather than for a particular number.
    EXPECT_NE(readSymbol<float>(peak_pruning_alt), 0.0f);
    EXPECT_TRUE(readSymbol<bool>(replay_mode));
    EXPECT_EQ(readSymbol<int>(debug_range_idx), 5);
    EXPECT_EQ(readSymbol<int>(debug_doppler_idx), 6);
}

TEST(ConfigDefaults, DebugModeRaisesTheProcessorLoggerToTrace)
{
    TestApplication app(Keys{{"debug_mode", "true"}});
    RadarProcessor processor(app);
    EXPECT_EQ(Poco::Logger::get("RadarProcessor").getLevel(), Poco::Message::PRIO_TRACE);
    // Poco loggers are shared by name across the process, so the level is put back to keep later
    // tests from running at trace. EXPECT_EQ does not leave the test, so this runs even when the
    // check above fails.
    Poco::Logger::get("RadarProcessor").setLevel(Poco::Message::PRIO_INFORMATION);
}

struct DimensionCase {
    uint32_t rows, cols, channels;
    uint32_t channel_length, detection_limit, grid_x, grid_y;
};

// The expected values follow channel_length = rows * cols, a detection limit of channel_length
// capped at 4092, and a grid of cols / 32 by rows / 32, both rounded up, by channels. For 100 x
// 250 that is 25000 cells, a limit of 4092 and a grid of 8 by 4.
TEST(ConfigDefaults, DerivesSizesFromTheDimensions)
{
    const DimensionCase cases[] = {
        {128, 256, 192, 32768, 4092, 8, 4},
        {8, 8, 192, 64, 64, 1, 1},
        {64, 64, 192, 4096, 4092, 2, 2},
        {100, 250, 192, 25000, 4092, 8, 4},
    };
    TestApplication app;
    RadarProcessor processor(app);
    // Checked before setDimensions is called: 128 * 256 * 192 samples of 4 bytes make 25165824.
    EXPECT_EQ(processor.rawFrameSize(), 25165824u);
    for (const auto& c : cases) {
        // The same processor takes all the rows, smaller and larger in turn, so a size left over
        // from the previous row would be caught.
        processor.setDimensions(c.rows, c.cols, c.channels);
        EXPECT_EQ(processor.channelLength(), c.channel_length);
        EXPECT_EQ(processor.detectionLimit(), c.detection_limit);
        EXPECT_EQ(processor.frameGrid().x, c.grid_x);
        EXPECT_EQ(processor.frameGrid().y, c.grid_y);
        EXPECT_EQ(processor.frameGrid().z, c.channels);
    }
}

}  // namespace
