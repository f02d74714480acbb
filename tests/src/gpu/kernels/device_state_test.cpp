// Device variables across a device reset, the generated angle tables, the host windows and the
// angle wrapping.

#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "kernels/gpu_kernels.h"
#include "support/device_symbol.h"

namespace {

// Copies the bytes so that values can be compared by pattern, which tells +0 from -0 where == does
// not.
uint32_t bitsOf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

}  // namespace

TEST(DeviceVariables, DeviceResetRestoresTheImageValues)
{
    // Each value set here differs from the one expected after the reset, so a reset that did
    // nothing would fail.
    setRangeBinSize(0.5f);
    setRangeCorr(0.3f);
    setPeakPruningRange(20.0f);
    setVelocityBinSize(0.1f);
    setPeakPruningAlt(true);
    resetCfarDetectionCounter();

    cudaDeviceReset();

    EXPECT_EQ(readDeviceSymbol(range_bin_size), 0.390625f);
    EXPECT_EQ(readDeviceSymbol(range_corr), 0.0f);
    EXPECT_EQ(readDeviceSymbol(peak_pruning_range), 10.0f);
    EXPECT_EQ(readDeviceSymbol(velocity_bin_size), 0.0409f);
    EXPECT_EQ(bitsOf(readDeviceSymbol(peak_pruning_alt)), 0u);
    EXPECT_EQ(readDeviceSymbol(rvc_eps_dbscan), 0.25f);
}

TEST(DeviceVariables, PeakPruningAltCarriesTheBoolByteAsAFloat)
{
    cudaDeviceReset();
    setPeakPruningAlt(true);
    const float on = readDeviceSymbol(peak_pruning_alt);
    // Pattern 1 is the smallest denormal float, about 1.4e-45. It counts as nonzero only while
    // denormals are not flushed to zero.
    EXPECT_EQ(bitsOf(on), 0x00000001u);
    EXPECT_NE(on, 0.0f);

    setPeakPruningAlt(false);
    EXPECT_EQ(readDeviceSymbol(peak_pruning_alt), 0.0f);
    // Leaves the device variables at their image values for whatever runs next in this process.
    cudaDeviceReset();
}

TEST(AngleTables, AzimuthAndElevationScalesAreMirrorImages)
{
    EXPECT_FLOAT_EQ(fov_az_scale_array[0], -77.649139f);
    EXPECT_EQ(fov_az_scale_array[128], 0.0f);
    EXPECT_FLOAT_EQ(fov_az_scale_array[255], 75.748482f);
    // Entry k pairs with 256 - k, so entry 0 has no partner and the loop starts at 1; its value is
    // checked on its own above.
    for (int k = 1; k < 128; ++k) {
        EXPECT_EQ(fov_az_scale_array[k], -fov_az_scale_array[256 - k]) << k;
    }
    // Elevation is the azimuth table read backwards, which moves the zero from entry 128 to 127.
    for (int k = 0; k < 256; ++k) {
        EXPECT_EQ(fov_el_scale_array[k], fov_az_scale_array[255 - k]) << k;
    }
    EXPECT_EQ(fov_el_scale_array[127], 0.0f);
    EXPECT_EQ(hann_vector[0], 0.0f);
    EXPECT_EQ(hann_vector[128], 1.0f);
}

TEST(Windows, PeriodicHannAndHammingWithTheirOwnConstants)
{
    constexpr int R = 128;
    constexpr int C = 256;
    std::vector<float> hann(R * C);
    std::vector<float> hamming(R * C);
    EXPECT_EQ(fillHannWindow2d(hann.data(), R, C), 0);
    EXPECT_EQ(fillHammingWindow2d(hamming.data(), R, C), 0);

    for (int c = 0; c < C; ++c) {
        EXPECT_EQ(hann[c], 0.0f);
    }
    for (int r = 0; r < R; ++r) {
        EXPECT_EQ(hann[r * C], 0.0f);
    }
    // A periodic window of even length peaks exactly at half its length, here row 64 and column
    // 128; a symmetric one would peak between two samples.
    EXPECT_EQ(hann[64 * C + 128], 1.0f);
    EXPECT_FLOAT_EQ(hamming[0], 0.07672f);
    EXPECT_EQ(hamming[17 * C + 200], hammingWindow2dValue(17, 200, R, C));
}

TEST(AngleWrap, StepsIntoRangeAndNeverLoopsForever)
{
    EXPECT_FLOAT_EQ(wrapToPi(3.5f), -2.7831853f);
    // The step here is 4 pi, not 2 pi: 7 - 12.5663706 = -5.5663706.
    EXPECT_FLOAT_EQ(wrapTo2Pi(7.0f), -5.5663706f);
    EXPECT_EQ(wrapToPi(1.0f), 1.0f);
    EXPECT_TRUE(std::isnan(wrapToPi(std::numeric_limits<float>::quiet_NaN())));

    EXPECT_TRUE(std::isnan(wrapToPi(std::numeric_limits<float>::infinity())));
    EXPECT_TRUE(std::isnan(wrapTo2Pi(-std::numeric_limits<float>::infinity())));
    // Floats near 1e10 are 1024 apart, so subtracting 2 pi leaves the value unchanged and a plain
    // subtraction loop would never end.
    const float huge = wrapToPi(1.0e10f);
    EXPECT_LE(std::fabs(huge), 3.1415927f);
}
