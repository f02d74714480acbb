#pragma once

// Builds raw frames of the four-chip cascade from point targets: per transmit slot, chirp loop,
// receiver and ADC sample, the sum over targets of
//   amplitude x gain(channel) x exp(j 2 pi (f_range n + f_doppler chirp + spatial phase(channel)))
// plus complex white noise, rounded and clipped to 16-bit I and Q.

#include <complex>
#include <cstdint>
#include <vector>

#include "recording_generator/scene_model.h"

namespace kelvaro::recording {

struct SynthesisSettings {
    RadarGeometry geometry;
    double noise_sigma = 0;  // standard deviation of I and of Q, in ADC counts
    std::uint64_t seed = 1;
    // Complex gain of each virtual channel (board imperfection); empty means 1 everywhere.
    std::vector<std::complex<double>> channel_gains;
    unsigned threads = 1;
};

class FrameSynthesizer {
public:
    FrameSynthesizer(const std::vector<Target>& targets, const SynthesisSettings& settings);

    // Writes kSamplesPerFrame samples. The targets are the same in every frame; the noise is not.
    void synthesize(std::uint64_t frame_number, std::uint32_t* frame) const;

private:
    struct TargetTables {
        std::vector<std::complex<float>> range;    // per ADC sample
        std::vector<std::complex<float>> doppler;  // per chirp of the frame (12 x loop + slot)
        std::vector<std::complex<float>> channel;  // per virtual channel: amplitude, gain, phase, angle
    };

    void synthesizeBlock(std::uint64_t frame_number, int slot, int loop, std::uint32_t* frame) const;

    std::vector<TargetTables> tables_;
    double noise_sigma_;
    std::uint64_t seed_;
    unsigned threads_;
};

}  // namespace kelvaro::recording
