#include "kernel_cases.h"
#include "kernels/gpu_kernels.h"
#include "support/device_symbol.h"

#include <functional>

namespace {

constexpr float kUnwritten = -1.0f;

// Feeds every element of a batch to the callback installed for the plan, the element carrying
// its own offset; the caller-information array starts out marked as unwritten.
std::vector<float> storeBatch(cufftCallbackStoreC callback, size_t elements)
{
    std::vector<cufftComplex> out(elements, cufftComplex{kUnwritten, kUnwritten});
    std::vector<cufftComplex> transform_output(elements);
    for (size_t offset = 0; offset < elements; ++offset) {
        const cufftComplex element{static_cast<float>(offset), -static_cast<float>(offset)};
        callback(transform_output.data(), offset, element, out.data(), nullptr);
    }
    std::vector<float> flat;
    for (const cufftComplex& v : out) {
        flat.push_back(v.x);
        flat.push_back(v.y);
    }
    for (const cufftComplex& v : transform_output) {
        flat.push_back(v.x);  // the transform's own output is never written
    }
    return flat;
}

// Expected content: destination index -> source offset, or -1 where nothing may be stored.
std::vector<float> expectedBatch(size_t elements, const std::function<long(size_t)>& source_of)
{
    std::vector<float> flat;
    for (size_t dst = 0; dst < elements; ++dst) {
        const long src = source_of(dst);
        flat.push_back(src < 0 ? kUnwritten : static_cast<float>(src));
        flat.push_back(src < 0 ? kUnwritten : -static_cast<float>(src));
    }
    flat.insert(flat.end(), elements, 0.0f);
    return flat;
}

Comparison compare(const std::vector<float>& device, const std::vector<float>& gold)
{
    return Comparison{std::vector<double>(device.begin(), device.end()), std::vector<double>(gold.begin(), gold.end())};
}

}  // namespace

Comparison channelShiftCallback()
{
    // Three channels of 128 x 256: Doppler row d lands in row (d + 64) mod 128 of its own channel.
    const size_t elements = 3 * static_cast<size_t>(kMapCells);
    const auto source = [](size_t dst) {
        const size_t channel = dst / kMapCells;
        const size_t row = (dst % kMapCells) / kMapCols;
        const size_t col = dst % kMapCols;
        return static_cast<long>(channel * kMapCells + ((row + 64) % kMapRows) * kMapCols + col);
    };
    return compare(storeBatch(readDeviceSymbol(d_storeCallbackPtr), elements), expectedBatch(elements, source));
}

Comparison azimuthShiftCallback()
{
    // Five 256-point transforms: bin b lands in (b + 128) mod 256 of its own transform.
    const size_t elements = 5 * static_cast<size_t>(kAngleFftSize);
    const auto source = [](size_t dst) {
        const size_t row = dst / kAngleFftSize;
        return static_cast<long>(row * kAngleFftSize + (dst % kAngleFftSize + 128) % kAngleFftSize);
    };
    return compare(storeBatch(readDeviceSymbol(d_storeAzCallbackPtr), elements), expectedBatch(elements, source));
}

Comparison elevationShiftFilterCallback()
{
    // Shifted like azimuth, and only destination bins 83 to 171 (transform bins 211..255, 0..43)
    // are stored.
    const size_t elements = 5 * static_cast<size_t>(kAngleFftSize);
    const auto source = [](size_t dst) -> long {
        const size_t bin = dst % kAngleFftSize;
        if (bin < 83 || bin > 171) {
            return -1;
        }
        const size_t row = dst / kAngleFftSize;
        return static_cast<long>(row * kAngleFftSize + (bin + 128) % kAngleFftSize);
    };
    return compare(storeBatch(readDeviceSymbol(d_storeElCallbackPtr), elements), expectedBatch(elements, source));
}
