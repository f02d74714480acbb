// Start-up checks of the settings that would otherwise fail deep inside the chain: as a CUDA
// error, a flood of device prints, or datagrams their receivers reject.

#include "gpu/radar_processor.h"
#include "kernels/chain_geometry.h"

#include <Poco/Format.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace {

// A float setting whose value the chain cannot turn into a meaningful output, checked on the
// single-precision value that every reader uses.
struct FloatRule {
    const char* key;
    bool (*holds)(float);
    const char* requirement;
};

bool finite(float value)
{
    return std::isfinite(value);
}

bool positiveAndFinite(float value)
{
    return std::isfinite(value) && value > 0.0f;
}

bool finiteAndNotZero(float value)
{
    return std::isfinite(value) && value != 0.0f;
}

bool obeys(const FloatRule& rule, const Poco::Util::AbstractConfiguration& config, Poco::Logger& logger)
{
    if (rule.holds(static_cast<float>(config.getDouble(rule.key)))) {
        return true;
    }
    logger.error(Poco::format("%s must be %s: %s", std::string(rule.key), std::string(rule.requirement),
                              config.getString(rule.key)));
    return false;
}

}  // namespace

// The kernels, the FFT shapes, the antenna layout and the capture reads are all built for one
// geometry; anything else would index past the buffers.
int RadarProcessor::checkDimensions()
{
    struct Supported {
        const char* key;
        int value;
    };
    static const Supported supported[] = {
        {"rows", 128}, {"cols", 256}, {"channels", 192}, {"frame_width", 4096}, {"frame_height", 1536},
    };
    auto& config = app.config();
    for (const auto& s : supported) {
        const int value = config.getInt(s.key);
        if (value != s.value) {
            logger->error(
                Poco::format("Unsupported %s: %d (this build supports only %d)", std::string(s.key), value, s.value));
            return -2;
        }
    }
    return 0;
}

// Training cells lie at distances guard to guard + train - 1 on both sides of the cell, along
// the range row and along the Doppler column; past the 128 rows one wrap-around no longer brings
// them back into the map.
int RadarProcessor::checkCfarWindows()
{
    struct Window {
        const char* train_key;
        const char* guard_key;
    };
    static const Window windows[] = {{"cfar_wr", "cfar_gr"}, {"cfar_wd", "cfar_gd"}};
    auto& config = app.config();
    for (const auto& w : windows) {
        const int train = config.getInt(w.train_key);
        const int guard = config.getInt(w.guard_key);
        if (train < 0 || guard < 0) {
            logger->error(Poco::format("CFAR window sizes cannot be negative: %s %d, %s %d", std::string(w.train_key),
                                       train, std::string(w.guard_key), guard));
            return -2;
        }
        if (static_cast<int64_t>(train) + guard > kMapRows) {
            logger->error(Poco::format("CFAR window does not fit the %d x %d map: %s %d + %s %d is over %d", kMapRows,
                                       kMapCols, std::string(w.train_key), train, std::string(w.guard_key), guard,
                                       kMapRows));
            return -2;
        }
    }
    return 0;
}

// The bin sizes and the range correction turn every cell into a range and a velocity: a bin size of 0
// puts every detection at one range or velocity, a negative one mirrors them, and a value that is
// not a number leaves nothing to publish. The vehicle geometry divides by the axle distance.
int RadarProcessor::checkMeasures()
{
    static const FloatRule chain[] = {
        {"range_bin_size", positiveAndFinite, "a positive finite single-precision number"},
        {"velocity_bin_size", positiveAndFinite, "a positive finite single-precision number"},
        {"range_corr", finite, "a finite single-precision number"},
    };
    static const FloatRule vehicle[] = {
        {"car_axle_to_radar_x", finiteAndNotZero, "a finite single-precision number other than 0"},
        {"car_axle_to_radar_y", finite, "a finite single-precision number"},
        {"car_radar_mount_angle", finite, "a finite single-precision number"},
    };
    auto& config = app.config();
    for (const auto& rule : chain) {
        if (!obeys(rule, config, *logger)) {
            return -2;
        }
    }
    if (config.getBool("radar_vel_corr") && config.getBool("rvc_extrinsics")) {
        for (const auto& rule : vehicle) {
            if (!obeys(rule, config, *logger)) {
                return -2;
            }
        }
    }
    return 0;
}

int RadarProcessor::checkSettings()
{
    int status = checkDimensions();
    if (status == 0) {
        status = checkCfarWindows();
    }
    if (status == 0) {
        status = checkMeasures();
    }
    if (status != 0) {
        return status;
    }
    auto& config = app.config();
    // 0xFFFF marks an unknown radar and receivers reject it; larger ids do not fit the field.
    const int id = config.getInt("position_id");
    if (id < 0 || id > 65534) {
        logger->error(Poco::format("position_id must be from 0 to 65534: %d", id));
        return -2;
    }
    // A cluster holds at least one detection, so more records than detections are never used.
    const int max_clusters = config.getInt("rvc_max_clusters");
    if (max_clusters < 1 || static_cast<uint32_t>(max_clusters) > detection_limit) {
        logger->error(Poco::format("rvc_max_clusters must be from 1 to %u: %d", detection_limit, max_clusters));
        return -2;
    }
    return 0;
}
