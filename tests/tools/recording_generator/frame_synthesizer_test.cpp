/*
 * Renders whole frames with the frame synthesizer and checks the packed samples it writes. The
 * helpers build a new synthesizer for each frame, so no test depends on an earlier one, and unpack
 * single words into complex numbers. The tests compare chosen samples with a phase formula or with
 * other frames, and take noise statistics over a full frame. Noise has to depend on seed and frame
 * number but not on the thread count.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "recording_generator/frame_synthesizer.h"
#include "recording_generator/radar_layout.h"

using namespace kelvaro::recording;

namespace {

std::vector<std::uint32_t> synthesize(const std::vector<Target>& targets, const SynthesisSettings& settings,
                                      std::uint64_t frame_number = 0)
{
    std::vector<std::uint32_t> frame(kSamplesPerFrame);
    FrameSynthesizer(targets, settings).synthesize(frame_number, frame.data());
    return frame;
}

std::complex<double> valueAt(const std::vector<std::uint32_t>& frame, std::size_t index)
{
    return {double(sampleI(frame[index])), double(sampleQ(frame[index]))};
}

// Off axis in both angles, moving and with a start phase, so that an error in any one phase term
// shows up in the samples.
Target oneTarget()
{
    Target t;
    t.range_m = 17.3;
    t.velocity_mps = 5.1;  // beyond the 128-row Doppler span
    t.azimuth_deg = -12;
    t.elevation_deg = 3;
    t.amplitude = 1000;
    t.phase_rad = 0.3;
    return t;
}

}  // namespace

// The expected values are worked out from the frame layout by hand: the sample of loop y, chirp t,
// ADC sample x, receiver r of capture slot d sits at 4 (x + 3072 y + 393216 d) + 1024 t + r and belongs
// to the element at (h, v) of channel 16 t + 4 d + r.
TEST(FrameSynthesizer, NoiselessSamplesFollowTheSignalModel)
{
    const Target t = oneTarget();
    const RadarGeometry g;
    SynthesisSettings settings;
    settings.threads = 3;
    const std::vector<std::uint32_t> frame = synthesize({t}, settings);

    struct Case {
        int slot, loop, chirp, sample, receiver, h, v;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, 0},     {1, 5, 1, 17, 1, 12, 0}, {3, 127, 11, 255, 3, 88, 9},
        {2, 64, 9, 100, 2, 81, 4}, {2, 3, 7, 3, 0, 105, 0}, {0, 90, 8, 200, 2, 24, 1},
    };
    // Phase cycles per element step for a sine of 1, about 0.512. It is the inverse of the sine
    // step 0.0076316882 that one bin of a 256-point angle spectrum covers.
    const double spacing = 1.0 / (256 * 0.0076316882);
    const double deg = M_PI / 180;
    for (const Case& c : cases) {
        const double range_cycles = (t.range_m + g.range_corr) / g.range_bin_size / 256 * c.sample;
        // Consecutive chirps are one time step apart, so loop 5, chirp 1 is step 61. A velocity of
        // one bin turns the phase once over all 1536 chirps (128 loops of 12), which is why the
        // chirp number counts too and not just the loop.
        const double doppler_cycles = t.velocity_mps / g.velocity_bin_size / 1536 * (12 * c.loop + c.chirp);
        const double angle_cycles = spacing * (c.h * std::sin(t.azimuth_deg * deg) * std::cos(t.elevation_deg * deg) -
                                               c.v * std::sin(t.elevation_deg * deg));
        const double phase = 2 * M_PI * (range_cycles + doppler_cycles + angle_cycles) + t.phase_rad;
        const std::size_t index =
            4 * (std::size_t(c.sample) + 3072 * c.loop + 393216 * c.slot) + 1024 * c.chirp + c.receiver;
        // In the first case all indices are zero and only phase_rad remains: 1000 cos 0.3 rounds
        // to 955 and 1000 sin 0.3 to 296.
        const std::complex<double> got = valueAt(frame, index);
        SCOPED_TRACE(::testing::Message() << "slot " << c.slot << " loop " << c.loop << " chirp " << c.chirp
                                          << " sample " << c.sample << " receiver " << c.receiver);
        EXPECT_NEAR(got.real(), std::round(t.amplitude * std::cos(phase)), 1.0);
        EXPECT_NEAR(got.imag(), std::round(t.amplitude * std::sin(phase)), 1.0);
    }
}

TEST(FrameSynthesizer, TargetsAddUpAndGainsScaleTheirChannel)
{
    Target a = oneTarget();
    Target b;
    b.range_m = 60;
    b.velocity_mps = -1;
    b.azimuth_deg = 25;
    b.amplitude = 700;
    SynthesisSettings settings;
    settings.threads = 4;
    const auto fa = synthesize({a}, settings);
    const auto fb = synthesize({b}, settings);
    const auto both = synthesize({a, b}, settings);
    settings.channel_gains.assign(kChannels, 1.0);
    // Channel 17 is chirp 1, slot 0, receiver 1, since 16 x 1 + 4 x 0 + 1 = 17. A gain of 2i
    // doubles the amplitude and turns the phase by 90 degrees.
    settings.channel_gains[17] = {0, 2};
    const auto gained = synthesize({a}, settings);

    // The stride is a prime that does not divide the block sizes, so the 631 samples checked
    // spread over slots, loops, chirps and receivers. Three separately rounded values can differ
    // by 1.5 counts, hence the tolerance of 2.
    for (std::size_t index = 0; index < kSamplesPerFrame; index += 9973) {
        const std::complex<double> sum = valueAt(fa, index) + valueAt(fb, index);
        EXPECT_NEAR(valueAt(both, index).real(), sum.real(), 2.0) << index;
        EXPECT_NEAR(valueAt(both, index).imag(), sum.imag(), 2.0) << index;
    }
    for (int loop : {0, 77}) {
        const std::size_t ch17 = rawSampleIndex(0, loop, 1, 40, 1);
        // Multiplying by 2i maps (I, Q) to (-2Q, 2I). The rounding error of the plain sample is
        // doubled as well, so the tolerance is wider here.
        const std::complex<double> doubled_and_turned = std::complex<double>(0, 2) * valueAt(fa, ch17);
        EXPECT_NEAR(valueAt(gained, ch17).real(), doubled_and_turned.real(), 3.0);
        EXPECT_NEAR(valueAt(gained, ch17).imag(), doubled_and_turned.imag(), 3.0);
        // The neighbouring receiver has gain 1 and has to stay identical to the bit.
        const std::size_t ch18 = rawSampleIndex(0, loop, 1, 40, 2);
        EXPECT_EQ(gained[ch18], fa[ch18]);
    }
}

TEST(FrameSynthesizer, NoiseIsWhiteGaussianAndReproducible)
{
    SynthesisSettings settings;
    settings.noise_sigma = 20;
    settings.seed = 7;
    settings.threads = 1;
    // With no targets the frame holds nothing but noise. The comparisons need exact equality, so
    // the random values may not depend on how the work is split among threads.
    const auto single = synthesize({}, settings, 3);
    settings.threads = 5;
    const auto threaded = synthesize({}, settings, 3);
    EXPECT_EQ(single, threaded);
    EXPECT_NE(synthesize({}, settings, 4), single);
    settings.seed = 8;
    EXPECT_NE(synthesize({}, settings, 3), single);

    double sum_i = 0, sum_q = 0, sq_i = 0, sq_q = 0, cross = 0, lag = 0;
    for (std::size_t k = 0; k < kSamplesPerFrame; ++k) {
        const double i = sampleI(single[k]), q = sampleQ(single[k]);
        sum_i += i;
        sum_q += q;
        sq_i += i * i;
        sq_q += q * q;
        cross += i * q;
        if (k)
            lag += i * sampleI(single[k - 1]);
    }
    const double n = double(kSamplesPerFrame);
    // With about 6.3 million samples the mean of noise with sigma 20 scatters by only 0.008, so a
    // limit of 0.1 leaves room for chance but still shows a bias.
    EXPECT_NEAR(sum_i / n, 0, 0.1);
    EXPECT_NEAR(sum_q / n, 0, 0.1);
    // Rounding to whole counts adds 1/12 to the variance.
    EXPECT_NEAR(std::sqrt(sq_i / n), std::sqrt(400 + 1.0 / 12), 0.1);
    EXPECT_NEAR(std::sqrt(sq_q / n), std::sqrt(400 + 1.0 / 12), 0.1);
    EXPECT_NEAR(cross / n / 400, 0, 0.01);
    EXPECT_NEAR(lag / n / 400, 0, 0.01);
}

TEST(FrameSynthesizer, LoudTargetsClipInsteadOfWrapping)
{
    SynthesisSettings settings;
    settings.geometry.range_corr = 0;  // range 0, at rest, broadside: the same value in every sample
    Target t;
    t.amplitude = 40000;
    const auto positive = synthesize({t}, settings);
    t.phase_rad = M_PI;
    const auto negative = synthesize({t}, settings);
    for (std::size_t index : {std::size_t(0), kSamplesPerFrame / 2 + 5, kSamplesPerFrame - 1}) {
        EXPECT_EQ(sampleI(positive[index]), 32767);
        EXPECT_EQ(sampleQ(positive[index]), 0);
        EXPECT_EQ(sampleI(negative[index]), -32768);
        EXPECT_EQ(sampleQ(negative[index]), 0);
    }
}
