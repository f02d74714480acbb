/*
 * Converts targets given as range, velocity and angles into the phase steps of their signal, and
 * into the indices and values expected when they are detected. Both results start from the same
 * unrounded range, Doppler and sine helpers, so a change there moves signal and expectation
 * together. Only the expectation rounds, wraps and checks limits. The default scene runs the range
 * and Doppler conversions backwards to put its targets on whole bins.
 */
#include "recording_generator/scene_model.h"

#include <cmath>

#include "recording_generator/radar_layout.h"

namespace kelvaro::recording {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDegToRad = kPi / 180.0;

int wrapIndex(long value, int size)
{
    // The % operator keeps the sign of the dividend, so the second step is needed for negative
    // values: -3 with size 128 gives 125.
    return int(((value % size) + size) % size);
}

// Range bin of a range in metres, before rounding.
double rangeBins(const Target& target, const RadarGeometry& geometry)
{
    return (target.range_m + double(geometry.range_corr)) / double(geometry.range_bin_size);
}

// Doppler bins across the whole frame of 1536 chirps, before rounding and wrapping.
double unwrappedDopplerBins(const Target& target, const RadarGeometry& geometry)
{
    return target.velocity_mps / double(geometry.velocity_bin_size);
}

double horizontalSine(const Target& target)
{
    // The cosine shortens the horizontal part of the direction as the target rises: azimuth 30 and
    // elevation 60 degrees give 0.25.
    return std::sin(target.azimuth_deg * kDegToRad) * std::cos(target.elevation_deg * kDegToRad);
}

double verticalSine(const Target& target)
{
    return std::sin(target.elevation_deg * kDegToRad);
}

}  // namespace

std::optional<float> rangeBinSizeForMode(const std::string& mode)
{
    if (mode == "short")
        return 0.0390625f;
    if (mode == "medium")
        return 0.390625f;
    if (mode == "long")
        return 0.78125f;
    if (mode == "ultra-long")
        return 1.5625f;
    return std::nullopt;
}

TargetSignal targetSignal(const Target& target, const RadarGeometry& geometry)
{
    // Bins divided by the number of samples or chirps are turns per step, and spacing in
    // wavelengths times a sine is turns per element. Nothing is rounded, so targets may fall
    // between bins.
    return {rangeBins(target, geometry) / kAdcSamples, unwrappedDopplerBins(target, geometry) / kChirpsPerFrame,
            horizontalSine(target) * kElementSpacingWavelengths, verticalSine(target) * kElementSpacingWavelengths};
}

ExpectedDetection expectedDetection(const Target& target, const RadarGeometry& geometry)
{
    ExpectedDetection e{};
    e.range_idx = wrapIndex(std::lround(rangeBins(target, geometry)), kAdcSamples);
    // The Doppler phase step from one chirp to the next is only known modulo a full turn.
    e.unwrapped_doppler_idx =
        wrapIndex(std::lround(unwrappedDopplerBins(target, geometry)) + kChirpsPerFrame / 2, kChirpsPerFrame) -
        kChirpsPerFrame / 2;
    // The wrap keeps the unwrapped index in -768..767: a target at bin 900 becomes -636, and this
    // shift makes it 132.
    e.velocity_idx = e.unwrapped_doppler_idx + kChirpsPerFrame / 2;
    // Folds the index into the 128 Doppler rows: 400 gives (400 + 64) mod 128 = 80. The multiple
    // of 128 lost here survives in velocity_idx.
    e.doppler_idx = wrapIndex(e.unwrapped_doppler_idx + kLoops / 2, kLoops);
    e.azimuth_idx = wrapIndex(std::lround(horizontalSine(target) / kAngleBinSine) + kAngleFftSize / 2, kAngleFftSize);
    // The sine is subtracted here, so higher targets get smaller indices, while azimuth indices
    // grow with the angle.
    e.elevation_idx = wrapIndex(kAngleFftSize / 2 - std::lround(verticalSine(target) / kAngleBinSine), kAngleFftSize);

    // The second condition holds when the corrected range computed below is not negative.
    e.range_tested = e.range_idx <= 242 && geometry.range_corr <= float(e.range_idx) * geometry.range_bin_size;
    e.velocity_resolvable = e.unwrapped_doppler_idx <= 703;
    e.elevation_in_band = e.elevation_idx >= 83 && e.elevation_idx <= 171;

    e.range = float(e.range_idx) * geometry.range_bin_size - geometry.range_corr;
    e.velocity = float(e.velocity_idx - 767) * geometry.velocity_bin_size;
    e.azimuth_deg = float(std::asin((e.azimuth_idx - 128) * kAngleBinSine) / kDegToRad);
    e.elevation_deg = float(std::asin((127 - e.elevation_idx) * kAngleBinSine) / kDegToRad);

    const double az = float(e.azimuth_deg * 0.017453292519943295);
    const double el = float(e.elevation_deg * 0.017453292519943295);
    const double r = e.range;
    e.x = float(r * std::cos(az) * std::cos(el));
    // The negated angle puts positive azimuths at negative y: range 10 at azimuth 30 and elevation
    // 0 gives -5.
    e.y = float(r * std::sin(-az) * std::cos(el));
    e.z = float(r * std::sin(el));
    return e;
}

std::vector<Target> defaultScene(const RadarGeometry& geometry)
{
    struct Placement {
        int range_bin;
        int doppler_bin;  // unwrapped: beyond +-64 it folds over in the 128 Doppler rows
        double azimuth_deg, elevation_deg, amplitude;
    };
    // The Doppler bins -150 and 400 lie beyond the fold, so the scene covers both folded and
    // unfolded targets.
    static constexpr Placement kPlacements[] = {
        {30, 40, -30.0, 0.0, 2000.0},
        {75, -150, -8.0, 4.0, 1500.0},
        {130, 5, 15.0, -3.0, 1200.0},
        {190, 400, 40.0, 8.0, 1000.0},
    };
    std::vector<Target> scene;
    for (const Placement& p : kPlacements) {
        Target t;
        // Inverts rangeBins: bin 30 with a bin size of 0.390625 and no correction is 11.71875 m.
        t.range_m = double(p.range_bin) * geometry.range_bin_size - geometry.range_corr;
        t.velocity_mps = double(p.doppler_bin) * geometry.velocity_bin_size;
        t.azimuth_deg = p.azimuth_deg;
        t.elevation_deg = p.elevation_deg;
        t.amplitude = p.amplitude;
        scene.push_back(t);
    }
    return scene;
}

}  // namespace kelvaro::recording
