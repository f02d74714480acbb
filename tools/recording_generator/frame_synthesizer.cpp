/*
 * Synthesizes raw radar frames by adding up one complex exponential per target. The constructor
 * does the trigonometry once and keeps it as tables per target; synthesize then splits a frame
 * into blocks, one per device slot and chirp loop, and hands them to threads. Each block
 * multiplies table entries, adds noise and packs the rounded samples into its own stretch of the
 * frame. The tables are only read after construction, so the threads share them without locking.
 */
#include "recording_generator/frame_synthesizer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <stdexcept>
#include <thread>

#include "gaussian_noise.h"
#include "recording_generator/radar_layout.h"

namespace kelvaro::recording {
namespace {

constexpr double kTwoPi = 6.283185307179586;

// Phases are reduced to one turn in double precision before the exponential, so far-out indices
// do not lose accuracy.
std::complex<double> turn(double cycles)
{
    // Subtracting the floor leaves a fraction from 0 up to 1 for negative cycles too: -0.25
    // becomes 0.75, the same angle.
    const double phase = kTwoPi * (cycles - std::floor(cycles));
    return {std::cos(phase), std::sin(phase)};
}

std::int16_t quantize(float value)
{
    // Clamping must come before the cast, because converting a float outside the 16-bit range to
    // an integer is undefined.
    const float rounded = std::nearbyint(value);
    return std::int16_t(std::clamp(rounded, -32768.0f, 32767.0f));
}

}  // namespace

FrameSynthesizer::FrameSynthesizer(const std::vector<Target>& targets, const SynthesisSettings& settings)
    : noise_sigma_(settings.noise_sigma), seed_(settings.seed), threads_(std::max(1u, settings.threads))
{
    if (!settings.channel_gains.empty() && settings.channel_gains.size() != std::size_t(kChannels))
        throw std::invalid_argument("channel gains must cover all 192 channels");
    for (const Target& target : targets) {
        const TargetSignal signal = targetSignal(target, settings.geometry);
        TargetTables t;
        // The exponential of a sum is a product, so sample, chirp and channel each get their own
        // table: 256 + 1536 + 192 entries per target instead of one for every combination.
        t.range.resize(kAdcSamples);
        for (int n = 0; n < kAdcSamples; ++n)
            t.range[n] = std::complex<float>(turn(signal.cycles_per_sample * n));
        t.doppler.resize(kChirpsPerFrame);
        for (int k = 0; k < kChirpsPerFrame; ++k)
            t.doppler[k] = std::complex<float>(turn(signal.cycles_per_chirp * k));
        t.channel.resize(kChannels);
        for (int c = 0; c < kChannels; ++c) {
            const ElementPosition p = virtualElementPosition(c);
            // The vertical term is subtracted because the chain's elevation axis runs opposite to
            // the target's. The target phase is divided by a full turn to join the sum in cycles.
            const double cycles = signal.cycles_per_horizontal * p.horizontal -
                                  signal.cycles_per_vertical * p.vertical + target.phase_rad / kTwoPi;
            const std::complex<double> gain = settings.channel_gains.empty() ? 1.0 : settings.channel_gains[c];
            t.channel[c] = std::complex<float>(target.amplitude * gain * turn(cycles));
        }
        tables_.push_back(std::move(t));
    }
}

void FrameSynthesizer::synthesize(std::uint64_t frame_number, std::uint32_t* frame) const
{
    constexpr int kBlocks = kDeviceSlots * kLoops;
    // Threads draw block numbers from this counter until all 512 are taken, so none is done twice.
    // Block 300, for instance, is slot 2, loop 44.
    std::atomic<int> next{0};
    auto worker = [&] {
        for (int block = next++; block < kBlocks; block = next++)
            synthesizeBlock(frame_number, block / kLoops, block % kLoops, frame);
    };
    std::vector<std::thread> pool;
    for (unsigned i = 1; i < threads_; ++i)
        pool.emplace_back(worker);
    // The calling thread works as well, so the pool holds one thread fewer than threads_ and a
    // setting of 1 starts none.
    worker();
    for (std::thread& t : pool)
        t.join();
}

// One chirp loop of one capture device: 12 chirps x 256 samples x 4 receivers, contiguous in the frame.
void FrameSynthesizer::synthesizeBlock(std::uint64_t frame_number, int slot, int loop, std::uint32_t* frame) const
{
    constexpr int kPerChirp = kAdcSamples * kReceivers;
    float re[kPerChirp];
    float im[kPerChirp];
    GaussianNoise noise(seed_, frame_number, std::uint64_t(slot) * kLoops + loop);
    std::uint32_t* out = frame + rawSampleIndex(slot, loop, 0, 0, 0);

    for (int chirp = 0; chirp < kTransmitSlots; ++chirp) {
        // The sums start afresh for each chirp, as the buffers hold one chirp only.
        std::fill(re, re + kPerChirp, 0.0f);
        std::fill(im, im + kPerChirp, 0.0f);
        for (const TargetTables& t : tables_) {
            float cr[kReceivers];
            float ci[kReceivers];
            const std::complex<float> d = t.doppler[kTransmitSlots * loop + chirp];
            // Doppler and channel factors do not change along the samples of a chirp, so their
            // product is formed once per receiver, outside the sample loop.
            for (int r = 0; r < kReceivers; ++r) {
                const std::complex<float> s = t.channel[channelIndex(chirp, slot, r)];
                cr[r] = d.real() * s.real() - d.imag() * s.imag();
                ci[r] = d.real() * s.imag() + d.imag() * s.real();
            }
            for (int n = 0; n < kAdcSamples; ++n) {
                const float pr = t.range[n].real();
                const float pi = t.range[n].imag();
                for (int r = 0; r < kReceivers; ++r) {
                    re[kReceivers * n + r] += cr[r] * pr - ci[r] * pi;
                    im[kReceivers * n + r] += cr[r] * pi + ci[r] * pr;
                }
            }
        }
        if (noise_sigma_ > 0) {
            const float sigma = float(noise_sigma_);
            for (int i = 0; i < kPerChirp; ++i) {
                float a, b;
                noise.nextPair(a, b);
                re[i] += sigma * a;
                im[i] += sigma * b;
            }
        }
        // Rounding waits until all targets and the noise are summed, so rounding errors do not add
        // up per target and weak signals below one count still contribute.
        for (int i = 0; i < kPerChirp; ++i)
            out[kPerChirp * chirp + i] = packSample(quantize(re[i]), quantize(im[i]));
    }
}

}  // namespace kelvaro::recording
