/*
 * Compares the cuFFT calls with a plain double-precision DFT. Each transform test fills a signal,
 * computes the expected spectrum with directDft, runs a plan and compares element by element
 * within a tolerance. Two of them attach a store callback that redirects the output to another
 * array, so the comparison must apply the same reordering. The last test covers the error codes
 * for bad sizes, types, callbacks and handles.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "gpu_api/gpu_api.h"

namespace {

using Complex = std::complex<double>;

// Direct DFT along one axis of a row-major array: `count` transforms of
// `length` points, `stride` apart within a transform, the first at `first`
// and each next one `step` further.
void directDft(std::vector<Complex>& data, int length, int count, int stride, int first, int step, int sign)
{
    // Collects a whole transform before writing back, because each output needs every input of the
    // line.
    std::vector<Complex> line(length);
    for (int t = 0; t < count; ++t) {
        int base = first + t * step;
        for (int k = 0; k < length; ++k) {
            Complex sum = 0.0;
            for (int j = 0; j < length; ++j) {
                // Reducing j * k modulo the length keeps the angle within one turn, where sine and
                // cosine are most accurate: for length 256 and j = k = 200, 40000 % 256 = 64, a
                // quarter turn.
                double angle = sign * 2.0 * M_PI * static_cast<double>((static_cast<long>(j) * k) % length) / length;
                sum += data[base + j * stride] * Complex(std::cos(angle), std::sin(angle));
            }
            line[k] = sum;
        }
        for (int k = 0; k < length; ++k) {
            data[base + k * stride] = line[k];
        }
    }
}

// A 2D DFT splits into 1D passes. The first transforms each row, with neighbouring points 1 apart
// and rows cols apart; the second transforms each column, with points cols apart and columns 1
// apart. The sign -1 matches CUFFT_FORWARD.
std::vector<Complex> reference2d(const cufftComplex* input, int rows, int cols, int batch)
{
    std::vector<Complex> data(static_cast<std::size_t>(rows) * cols * batch);
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = Complex(input[i].x, input[i].y);
    }
    for (int b = 0; b < batch; ++b) {
        int base = b * rows * cols;
        directDft(data, cols, rows, 1, base, cols, -1);
        directDft(data, rows, cols, cols, base, 1, -1);
    }
    return data;
}

void fillSignal(cufftComplex* data, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        // The product 0.011f * i * i is evaluated from the left in float, so no integer square can
        // overflow.
        data[i] = make_cuComplex(std::sin(0.37f * i) + 0.25f * std::cos(0.011f * i * i), std::cos(0.53f * i));
    }
}

// The channel FFT's reordering: within each 128 x 256 map, rows 0-63 and
// 64-127 trade places; the global offset decides the map.
__device__ void swapHalves(void* dataOut, size_t offset, cufftComplex element, void* callerInfo, void* shared)
{
    (void)dataOut;
    (void)shared;
    // 16384 is 64 * 256, so the XOR flips only the row bit worth 64: row 5, column 3 (offset 1283)
    // goes to row 69, column 3 (offset 17667). Higher bits, which select the map, stay as they
    // are.
    static_cast<cufftComplex*>(callerInfo)[offset ^ 16384] = element;
}

// Keeps only bins 83..171 of each 256-point transform after a half shift.
__device__ void shiftAndCrop(void* dataOut, size_t offset, cufftComplex element, void* callerInfo, void* shared)
{
    (void)dataOut;
    (void)shared;
    // Flipping the bit worth 128 moves each bin by half a transform and leaves the transform's
    // index alone. Bin 0 lands on 128 and is kept; bin 200 lands on 72 and is dropped.
    size_t m = offset ^ 128;
    if (m % 256 >= 83 && m % 256 <= 171) {
        static_cast<cufftComplex*>(callerInfo)[m] = element;
    }
}

TEST(FftTest, Batched2dTransformWithPermutingStoreCallbackMatchesDirectDft)
{
    const int rows = 128;
    const int cols = 256;
    const int batch = 4;
    const std::size_t total = static_cast<std::size_t>(rows) * cols * batch;
    cufftComplex* bank = nullptr;
    cufftComplex* shifted = nullptr;
    ASSERT_EQ(cudaSuccess, cudaMallocManaged(&bank, total * sizeof(cufftComplex)));
    ASSERT_EQ(cudaSuccess, cudaMallocManaged(&shifted, total * sizeof(cufftComplex)));
    fillSignal(bank, total);
    // Must be computed before the transform runs, since that uses bank as both input and output.
    const std::vector<Complex> expected = reference2d(bank, rows, cols, batch);

    cufftHandle plan;
    int sizes[2] = {rows, cols};
    // Null embed arrays mean tightly packed data, so the stride and distance arguments are
    // ignored.
    ASSERT_EQ(CUFFT_SUCCESS, cufftPlanMany(&plan, 2, sizes, nullptr, 1, 0, nullptr, 1, 0, CUFFT_C2C, batch));
    cudaStream_t stream;
    ASSERT_EQ(cudaSuccess, cudaStreamCreateWithFlags(&stream, cudaStreamNonBlocking));
    ASSERT_EQ(CUFFT_SUCCESS, cufftSetStream(plan, stream));
    cufftCallbackStoreC callback = swapHalves;
    // This pointer reaches swapHalves as callerInfo, which is how the output ends up in shifted
    // instead of bank.
    void* callerInfo[1] = {shifted};
    ASSERT_EQ(CUFFT_SUCCESS,
              cufftXtSetCallback(plan, reinterpret_cast<void**>(&callback), CUFFT_CB_ST_COMPLEX, callerInfo));
    ASSERT_EQ(CUFFT_SUCCESS, cufftExecC2C(plan, bank, bank, CUFFT_FORWARD));
    // Execution is queued on a non-blocking stream, so the results may be read only after this
    // wait.
    ASSERT_EQ(cudaSuccess, cudaStreamSynchronize(stream));

    for (int b = 0; b < batch; ++b) {
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) {
                std::size_t from = (static_cast<std::size_t>(b) * rows + r) * cols + c;
                // Repeats the callback's row swap in arithmetic form: row 5 goes to 69 and row 70
                // goes to 6.
                std::size_t to = (static_cast<std::size_t>(b) * rows + (r + 64) % 128) * cols + c;
                ASSERT_NEAR(expected[from].real(), shifted[to].x, 2e-3) << b << " " << r << " " << c;
                ASSERT_NEAR(expected[from].imag(), shifted[to].y, 2e-3) << b << " " << r << " " << c;
            }
        }
    }
    EXPECT_EQ(CUFFT_SUCCESS, cufftDestroy(plan));
    EXPECT_EQ(cudaSuccess, cudaStreamDestroy(stream));
    EXPECT_EQ(cudaSuccess, cudaFree(bank));
    EXPECT_EQ(cudaSuccess, cudaFree(shifted));
}

TEST(FftTest, CroppingCallbackStoresOnlyItsBinsOfEveryTransform)
{
    const int batch = 18 * 5;
    const std::size_t total = 256u * batch;
    std::vector<cufftComplex> input(total);
    // The value -7 marks elements that the callback must leave alone.
    std::vector<cufftComplex> output(total, make_cuComplex(-7.0f, -7.0f));
    fillSignal(input.data(), total);
    std::vector<Complex> expected(total);
    for (std::size_t i = 0; i < total; ++i) {
        expected[i] = Complex(input[i].x, input[i].y);
    }
    directDft(expected, 256, batch, 1, 0, 256, -1);

    cufftHandle plan;
    ASSERT_EQ(CUFFT_SUCCESS, cufftPlan1d(&plan, 256, CUFFT_C2C, batch));
    cufftCallbackStoreC callback = shiftAndCrop;
    void* callerInfo[1] = {output.data()};
    ASSERT_EQ(CUFFT_SUCCESS,
              cufftXtSetCallback(plan, reinterpret_cast<void**>(&callback), CUFFT_CB_ST_COMPLEX, callerInfo));
    ASSERT_EQ(CUFFT_SUCCESS, cufftExecC2C(plan, input.data(), input.data(), CUFFT_FORWARD));

    for (std::size_t i = 0; i < total; ++i) {
        std::size_t bin = i % 256;
        // The limits apply to positions after the shift, so both ends of 83..171 are stored.
        if (bin < 83 || bin > 171) {
            ASSERT_EQ(-7.0f, output[i].x) << i;
            continue;
        }
        // The shift is its own inverse, so the same XOR finds the source: position 83 comes from
        // bin 211 and position 171 from bin 43.
        std::size_t from = i ^ 128;
        ASSERT_NEAR(expected[from].real(), output[i].x, 1e-3) << i;
        ASSERT_NEAR(expected[from].imag(), output[i].y, 1e-3) << i;
    }
    EXPECT_EQ(CUFFT_SUCCESS, cufftDestroy(plan));
}

// Odd sizes put consecutive transforms at alternating alignments; the inverse
// is unnormalised, so forward then inverse scales by the length.
TEST(FftTest, OddSizedUnalignedBatchRoundTripsScaledByItsLength)
{
    const int length = 5;
    const int batch = 7;
    std::vector<cufftComplex> storage(length * batch + 1);
    // Starts one 8-byte element into the storage. Transforms of five elements lie 40 bytes apart,
    // so their starts alternate between 8 and 0 modulo 16 when the storage itself is 16-byte
    // aligned.
    cufftComplex* data = storage.data() + 1;
    fillSignal(data, length * batch);
    const std::vector<cufftComplex> original(data, data + length * batch);
    std::vector<Complex> expected(length * batch);
    for (int i = 0; i < length * batch; ++i) {
        expected[i] = Complex(data[i].x, data[i].y);
    }
    directDft(expected, length, batch, 1, 0, length, -1);
    std::vector<cufftComplex> spectrum(length * batch);

    cufftHandle plan;
    ASSERT_EQ(CUFFT_SUCCESS, cufftPlan1d(&plan, length, CUFFT_C2C, batch));
    ASSERT_EQ(CUFFT_SUCCESS, cufftExecC2C(plan, data, spectrum.data(), CUFFT_FORWARD));
    for (int i = 0; i < length * batch; ++i) {
        ASSERT_NEAR(expected[i].real(), spectrum[i].x, 1e-5) << i;
        ASSERT_NEAR(expected[i].imag(), spectrum[i].y, 1e-5) << i;
    }
    // Runs in place on the spectrum, so the checks below also cover equal input and output
    // pointers.
    ASSERT_EQ(CUFFT_SUCCESS, cufftExecC2C(plan, spectrum.data(), spectrum.data(), CUFFT_INVERSE));
    for (int i = 0; i < length * batch; ++i) {
        ASSERT_NEAR(length * original[i].x, spectrum[i].x, 1e-5) << i;
        ASSERT_NEAR(length * original[i].y, spectrum[i].y, 1e-5) << i;
    }
    EXPECT_EQ(CUFFT_SUCCESS, cufftDestroy(plan));
}

TEST(FftTest, RejectsWhatItCannotPlanOrRun)
{
    cufftHandle plan = 0;
    EXPECT_EQ(CUFFT_INVALID_SIZE, cufftPlan1d(&plan, 0, CUFFT_C2C, 1));
    EXPECT_EQ(CUFFT_INVALID_SIZE, cufftPlan1d(&plan, 256, CUFFT_C2C, 0));
    // A real-to-complex type is a valid cuFFT type that is refused as unsupported, while 0x7f is
    // no type at all and gets a different code.
    EXPECT_EQ(CUFFT_NOT_SUPPORTED, cufftPlan1d(&plan, 256, CUFFT_R2C, 1));
    EXPECT_EQ(CUFFT_INVALID_TYPE, cufftPlan1d(&plan, 256, static_cast<cufftType>(0x7f), 1));
    int sizes[2] = {128, 256};
    // Describes rows of 256 points padded to 512, with maps 128 * 512 = 65536 elements apart. Only
    // packed layouts are accepted.
    int embed[2] = {128, 512};
    EXPECT_EQ(CUFFT_NOT_SUPPORTED, cufftPlanMany(&plan, 2, sizes, embed, 1, 65536, embed, 1, 65536, CUFFT_C2C, 2));

    std::vector<cufftComplex> data(256);
    ASSERT_EQ(CUFFT_SUCCESS, cufftPlan1d(&plan, 256, CUFFT_C2C, 1));
    // Direction 0 is neither CUFFT_FORWARD (-1) nor CUFFT_INVERSE (1).
    EXPECT_EQ(CUFFT_INVALID_VALUE, cufftExecC2C(plan, data.data(), data.data(), 0));
    void* noCallback[1] = {nullptr};
    EXPECT_EQ(CUFFT_INVALID_VALUE, cufftXtSetCallback(plan, noCallback, CUFFT_CB_ST_COMPLEX, nullptr));
    cufftCallbackStoreC callback = swapHalves;
    // The callback pointer is valid here; it is the load type that is refused.
    EXPECT_EQ(CUFFT_NOT_SUPPORTED,
              cufftXtSetCallback(plan, reinterpret_cast<void**>(&callback), CUFFT_CB_LD_COMPLEX, nullptr));
    ASSERT_EQ(CUFFT_SUCCESS, cufftDestroy(plan));
    // The handle still holds its old number, which must no longer name a plan for either call.
    EXPECT_EQ(CUFFT_INVALID_PLAN, cufftExecC2C(plan, data.data(), data.data(), CUFFT_FORWARD));
    EXPECT_EQ(CUFFT_INVALID_PLAN, cufftDestroy(plan));

    // cufftCreate yields a handle without a plan, so execution fails until cufftMakePlanMany has
    // filled it in.
    cufftHandle unmade;
    ASSERT_EQ(CUFFT_SUCCESS, cufftCreate(&unmade));
    EXPECT_EQ(CUFFT_INVALID_PLAN, cufftExecC2C(unmade, data.data(), data.data(), CUFFT_FORWARD));
    std::size_t work = 1;
    int length = 256;
    ASSERT_EQ(CUFFT_SUCCESS, cufftMakePlanMany(unmade, 1, &length, nullptr, 1, 0, nullptr, 1, 0, CUFFT_C2C, 1, &work));
    EXPECT_EQ(CUFFT_SUCCESS, cufftExecC2C(unmade, data.data(), data.data(), CUFFT_FORWARD));
    EXPECT_EQ(CUFFT_SUCCESS, cufftDestroy(unmade));
}

}  // namespace
