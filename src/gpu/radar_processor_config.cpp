/*
 * Settles the configuration and copies the resulting values into the processor. Explicit settings
 * win: derived values are added first, then the default tables fill the keys that are still
 * absent, and only then are values read out. Reading earlier could throw, because the Poco getters
 * used here raise an exception for a missing key. Bin sizes go into members before
 * pushDeviceSettings hands them on, and the array dimensions are set last.
 */
#include "config_defaults.h"
#include "gpu/radar_processor.h"
#include "kernels/device_accessors.h"

#include <Poco/Format.h>

namespace {

struct RangeBin {
    const char* range;
    double bin_size;
};

// Metres per range bin for each mode. The medium value is repeated twice in applyConfigDefaults,
// so all three places must change together.
const RangeBin kRangeBins[] = {
    {"short", 0.0390625},
    {"medium", 0.390625},
    {"long", 0.78125},
    {"ultra-long", 1.5625},
};

float readFloat(Poco::Util::AbstractConfiguration& config, const std::string& key)
{
    return static_cast<float>(config.getDouble(key));
}

}  // namespace

void RadarProcessor::applyConfigDefaults()
{
    auto& config = app.config();

    // The presence of the key switches this on; its value is not read.
    if (config.has("calibration_mode")) {
        logger->debug("Calibration mode");
        // A user who gave just a range skips this and gets the matching bin size from the table
        // lookup below.
        if (!config.has("range") && !config.has("range_bin_size")) {
            config.setString("range", "medium");
            config.setDouble("range_bin_size", 0.390625);
        }
        if (!config.has("velocity_bin_size")) {
            config.setDouble("velocity_bin_size", 0.0409f);
        }
        if (!config.has("num_frames")) {
            config.setInt("num_frames", 10);
        }
        // Unlike the settings above, this overrides a configured value.
        config.setBool("csv", true);
    }

    if (config.has("rawfile") || config.has("rawfolder")) {
        config.setBool("read_file", true);
    }

    // This must run before the default tables, since a range_bin_size filled in there would block
    // the lookup. A range of "long" gives 0.78125; an unknown name gives 0.390625, while the range
    // key keeps the unknown text.
    if (config.has("range") && !config.has("range_bin_size")) {
        const std::string range = config.getString("range");
        double bin_size = 0.390625;
        bool known = false;
        for (const auto& entry : kRangeBins) {
            if (range == entry.range) {
                bin_size = entry.bin_size;
                known = true;
            }
        }
        if (!known) {
            logger->error(Poco::format("Unsupported range (%s) -- using medium instead", range));
        }
        config.setDouble("range_bin_size", bin_size);
    }

    for (const auto& d : kBoolDefaults) {
        if (!config.has(d.key)) {
            config.setBool(d.key, d.value);
        }
    }
    for (const auto& d : kIntDefaults) {
        if (!config.has(d.key)) {
            config.setInt(d.key, d.value);
        }
    }
    for (const auto& d : kFloatDefaults) {
        if (!config.has(d.key)) {
            config.setDouble(d.key, d.value);
        }
    }
    for (const auto& d : kStringDefaults) {
        if (!config.has(d.key)) {
            config.setString(d.key, d.value);
        }
    }

    if (config.getBool("debug_mode")) {
        logger->setLevel(Poco::Message::PRIO_TRACE);
    }

    position_id = static_cast<uint32_t>(config.getInt("position_id"));
    range_bin_size = readFloat(config, "range_bin_size");
    velocity_bin_size = readFloat(config, "velocity_bin_size");

    pushDeviceSettings();

    setDimensions(static_cast<uint32_t>(config.getInt("rows")), static_cast<uint32_t>(config.getInt("cols")),
                  static_cast<uint32_t>(config.getInt("channels")));
}

// The two bin sizes come from members, so they must be assigned before this call. The other values
// are read from the configuration and throw if their key is absent.
void RadarProcessor::pushDeviceSettings()
{
    auto& config = app.config();
    setRangeBinSize(range_bin_size);
    setVelocityBinSize(velocity_bin_size);
    setRangeCorr(readFloat(config, "range_corr"));
    setPeakPruningAlt(config.getBool("peak_pruning_alt"));
    setPeakPruningRange(readFloat(config, "peak_pruning_range"));
    setReplayMode(config.getBool("replay_mode"));
    setDebugAlternateChain(config.getBool("debug_alternate_chain"));
    setDebugSingleDetection(config.getBool("debug_single_detection"));
    setDebugRangeIdx(config.getInt("debug_range_idx"));
    setDebugDopplerIdx(config.getInt("debug_doppler_idx"));
}
