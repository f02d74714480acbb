// Checks the generator against the scene model through plain Fourier analysis of a generated frame:
// the range-Doppler peak, the Doppler phase step between overlapped antennas, and the azimuth and
// elevation peaks must sit on the bins the scene model names.

#include <fftw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "recording_generator/frame_synthesizer.h"
#include "recording_generator/radar_layout.h"
#include "recording_generator/scene_model.h"

using namespace kelvaro::recording;

namespace {

using Complex = std::complex<double>;

// Channels feeding horizontal positions 0..112 of the azimuth row, and the vertical column at
// horizontal position 26 (positions 0, 1, 4, 7, 9), worked out from the array layout by hand.
std::vector<int> azimuthChannels()
{
    const int runs[][2] = {{0, 7},  {17, 23}, {33, 39}, {49, 55}, {65, 71}, {81, 87}, {97, 103},  {113, 118},
                           {8, 15}, {25, 31}, {41, 47}, {57, 63}, {73, 79}, {89, 95}, {105, 111}, {121, 127}};
    std::vector<int> channels;
    for (const auto& run : runs)
        for (int c = run[0]; c <= run[1]; ++c)
            channels.push_back(c);
    return channels;
}
const int kElevationChannels[5] = {53, 132, 147, 162, 177};
const int kElevationPositions[5] = {0, 1, 4, 7, 9};

Complex rawValue(const std::vector<std::uint32_t>& frame, int channel, int loop, int sample)
{
    const std::size_t index =
        4 * (std::size_t(sample) + 3072 * loop + 393216 * ((channel / 4) % 4)) + 1024 * (channel / 16) + channel % 4;
    return {double(sampleI(frame[index])), double(sampleQ(frame[index]))};
}

// Power of the 2-D forward transform of one channel, summed over a few channels.
std::vector<double> rangeDopplerPower(const std::vector<std::uint32_t>& frame)
{
    std::vector<double> power(128 * 256, 0.0);
    fftwf_complex* map = fftwf_alloc_complex(128 * 256);
    fftwf_plan plan = fftwf_plan_dft_2d(128, 256, map, map, FFTW_FORWARD, FFTW_ESTIMATE);
    for (int channel : {0, 45, 100, 191}) {
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 256; ++x) {
                const Complex v = rawValue(frame, channel, y, x);
                map[y * 256 + x][0] = float(v.real());
                map[y * 256 + x][1] = float(v.imag());
            }
        fftwf_execute(plan);
        for (int i = 0; i < 128 * 256; ++i)
            power[i] += double(map[i][0]) * map[i][0] + double(map[i][1]) * map[i][1];
    }
    fftwf_destroy_plan(plan);
    fftwf_free(map);
    return power;
}

// One bin (Doppler row before shifting, range column) of the 2-D transform of every channel.
std::vector<Complex> binValues(const std::vector<std::uint32_t>& frame, int row, int column)
{
    std::vector<Complex> range_twiddle(256), doppler_twiddle(128);
    for (int x = 0; x < 256; ++x)
        range_twiddle[x] = std::polar(1.0, -2 * M_PI * column * x / 256);
    for (int y = 0; y < 128; ++y)
        doppler_twiddle[y] = std::polar(1.0, -2 * M_PI * row * y / 128);
    std::vector<Complex> values(kChannels);
    for (int channel = 0; channel < kChannels; ++channel) {
        Complex sum = 0;
        for (int y = 0; y < 128; ++y) {
            Complex row_sum = 0;
            for (int x = 0; x < 256; ++x)
                row_sum += rawValue(frame, channel, y, x) * range_twiddle[x];
            sum += row_sum * doppler_twiddle[y];
        }
        values[channel] = sum;
    }
    return values;
}

// Bin of the strongest component of a 256-point transform of an aperture, shifted so that 0 is bin 128.
int shiftedPeakBin(const std::vector<std::pair<int, Complex>>& aperture)
{
    int best = 0;
    double best_power = -1;
    for (int b = 0; b < 256; ++b) {
        Complex sum = 0;
        for (const auto& [position, value] : aperture)
            sum += value * std::polar(1.0, -2 * M_PI * b * position / 256);
        if (std::norm(sum) > best_power) {
            best_power = std::norm(sum);
            best = b;
        }
    }
    return (best + 128) % 256;
}

struct Case {
    const char* what;
    const char* mode;
    double range, velocity, azimuth, elevation;
};

}  // namespace

TEST(FrameSpectrum, TargetsAppearOnTheBinsOfTheSceneModel)
{
    const Case cases[] = {
        {"near, approaching", "medium", 11.5, 1.6, -30, 0},
        {"Doppler folded in the 128 rows", "medium", 29.1, -6.1, -8, 4},
        {"velocity beyond the unwrap span", "medium", 50.6, 0.2 + 1536 * 0.0409, 15, -3},
        {"far, fast, high", "medium", 74.0, 16.4, 40, 8},
        {"short range mode", "short", 4.2, -2.0, 5, -10},
        {"ultra-long range mode", "ultra-long", 250, 25, -50, 15},
    };
    const std::vector<int> az_channels = azimuthChannels();
    ASSERT_EQ(az_channels.size(), 113u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SynthesisSettings settings;
        settings.geometry.range_bin_size = *rangeBinSizeForMode(c.mode);
        settings.noise_sigma = 5;
        settings.threads = 4;
        Target t;
        t.range_m = c.range;
        t.velocity_mps = c.velocity;
        t.azimuth_deg = c.azimuth;
        t.elevation_deg = c.elevation;
        const ExpectedDetection e = expectedDetection(t, settings.geometry);
        std::vector<std::uint32_t> frame(kSamplesPerFrame);
        FrameSynthesizer({t}, settings).synthesize(0, frame.data());

        const std::vector<double> power = rangeDopplerPower(frame);
        int peak = 0;
        for (int i = 1; i < 128 * 256; ++i)
            if (power[i] > power[peak])
                peak = i;
        const int row = peak / 256, column = peak % 256;
        EXPECT_EQ(column, e.range_idx);
        EXPECT_EQ((row + 64) % 128, e.doppler_idx);  // zero Doppler is shown in row 64

        std::vector<Complex> cell = binValues(frame, row, column);

        // Channels 8k - 1 and 8k + 8 share a position and are one transmit slot apart: their phase
        // difference is the Doppler step per chirp.
        Complex pairs = 0;
        for (int k = 1; k <= 14; ++k)
            pairs += cell[8 * k + 8] * std::conj(cell[8 * k - 1]);
        const double step_bins = std::arg(pairs) / (2 * M_PI) * 1536;
        EXPECT_NEAR(step_bins, e.unwrapped_doppler_idx, 1.0);

        // Undo the Doppler step of each transmit slot before forming the apertures.
        for (int ch = 0; ch < kChannels; ++ch)
            cell[ch] *= std::polar(1.0, -2 * M_PI * e.unwrapped_doppler_idx * (ch / 16) / 1536.0);
        std::vector<std::pair<int, Complex>> azimuth, elevation;
        for (int position = 0; position < 113; ++position)
            azimuth.push_back({position, cell[az_channels[position]]});
        for (int j = 0; j < 5; ++j)
            elevation.push_back({kElevationPositions[j], cell[kElevationChannels[j]]});
        EXPECT_EQ(shiftedPeakBin(azimuth), e.azimuth_idx);
        EXPECT_EQ(shiftedPeakBin(elevation), e.elevation_idx);
    }
}
