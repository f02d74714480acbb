#pragma once

// Point targets and where dsp_server must find them: the signal frequencies a target puts into a
// frame and the bins, values and point the chain derives from them. End-to-end tests use this to
// know where a target of a generated recording has to appear.

#include <optional>
#include <string>
#include <vector>

namespace kelvaro::recording {

struct RadarGeometry {
    float range_bin_size = 0.390625f;   // metres per range bin
    float velocity_bin_size = 0.0409f;  // m/s per unwrapped Doppler bin
    float range_corr = 0.175f;          // metres the chain subtracts from every range
};

// Range bin size of a range mode name ("short", "medium", "long", "ultra-long"); nothing for others.
std::optional<float> rangeBinSizeForMode(const std::string& mode);

struct Target {
    double range_m = 0;
    double velocity_mps = 0;   // radial, positive away from the radar
    double azimuth_deg = 0;    // positive towards negative y
    double elevation_deg = 0;  // positive upwards
    double amplitude = 1000;   // ADC counts per channel
    double phase_rad = 0;
};

// Frequencies of a target's complex exponential, in cycles per step of each axis.
struct TargetSignal {
    double cycles_per_sample;      // along the ADC samples of a chirp: range
    double cycles_per_chirp;       // from one chirp to the next (12 per loop): Doppler
    double cycles_per_horizontal;  // per element spacing along the horizontal aperture
    double cycles_per_vertical;    // per element spacing upwards; the chain's elevation axis runs the other way
};
TargetSignal targetSignal(const Target& target, const RadarGeometry& geometry);

// Bins and values dsp_server derives for a target (nearest bins; off-bin targets may land one over).
struct ExpectedDetection {
    int range_idx;              // range column 0..255; beyond 255 the beat frequency aliases
    int doppler_idx;            // Doppler row 0..127, zero Doppler at row 64
    int unwrapped_doppler_idx;  // -768..767: the Doppler phase step per chirp, which wraps beyond that
    int velocity_idx;           // unwrapped_doppler_idx + 768
    int azimuth_idx;            // bin of the shifted azimuth spectrum, broadside at 128
    int elevation_idx;          // bin of the shifted elevation spectrum, broadside at 128
    bool range_tested;          // CFAR tests this range bin (bins 243 and up and those nearer than range_corr are not)
    bool velocity_resolvable;   // the chain's unwrap candidates reach this velocity (unwrapped index up to 703)
    bool elevation_in_band;     // the elevation spectrum keeps bins 83..171 only
    float range;                // metres, as reported
    float velocity;             // m/s, as reported: (velocity_idx - 767) bins, one bin above the unwrapped index
    float azimuth_deg;          // as reported
    float elevation_deg;        // as reported: the elevation scale is centred on bin 127, half a degree off broadside
    float x, y, z;              // the reported point
};
ExpectedDetection expectedDetection(const Target& target, const RadarGeometry& geometry);

// A few targets well apart in range, Doppler and angle, all inside what the chain can resolve.
std::vector<Target> defaultScene(const RadarGeometry& geometry);

}  // namespace kelvaro::recording
