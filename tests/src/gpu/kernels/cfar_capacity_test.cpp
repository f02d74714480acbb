// More hits than the list holds: the counter reports all of them, and nothing is written past
// the list.

#include <gtest/gtest.h>
#include <algorithm>

#include "cfar_gold.h"
#include "kernels/gpu_kernels.h"

TEST(CfarCapacity, CountsEveryHitAndStoresOnlyWhatFits)
{
    // The reset brings range_corr and range_bin_size back to 0 and 0.390625, the values the
    // default gold settings use.
    cudaDeviceReset();
    std::vector<float> map(kMapCells, 0.0f);
    // 16 rows by 30 columns give 480 targets. Eight cells apart, each target sees at most one
    // other per training side, so noise stays at 40 / 8 = 5 dB.
    for (int row = 4; row < kMapRows; row += 8) {
        for (int col = 4; col < 240; col += 8) {
            map[static_cast<size_t>(row * kMapCols + col)] = 40.0f;
        }
    }
    const CfarGoldResult gold = cfarGold(map, CfarGoldSettings{});
    ASSERT_GT(gold.hits.size(), 100u);

    constexpr unsigned int kCapacity = 16;
    // No real hit has a negative id, so -7 surviving in the 8 spare slots shows they were not
    // written.
    cfar_detection sentinel{};
    sentinel.id = -7;
    std::vector<cfar_detection> hits(kCapacity + 8, sentinel);
    std::vector<char> mask(kMapCells, 0);

    resetCfarDetectionCounter();
    KELVARO_LAUNCH(CFAR_1D_Range_Doppler, dim3(8, 8, 1), dim3(32, 16, 1), cudaStream_t{}, map.data(),
                   reinterpret_cast<bool*>(mask.data()), hits.data(), 8, 2, 10.0f, 10.0f, kCapacity);
    cudaDeviceSynchronize();

    EXPECT_EQ(getCfarDetectionCounter(), static_cast<int>(gold.hits.size()));
    // Only membership is checked, so the kernel may store hits in any order.
    for (unsigned int i = 0; i < kCapacity; ++i) {
        const int id = hits[i].id;
        EXPECT_TRUE(
            std::any_of(gold.hits.begin(), gold.hits.end(), [id](const cfar_detection& h) { return h.id == id; }))
            << "slot " << i << " holds id " << id;
    }
    for (size_t i = kCapacity; i < hits.size(); ++i) {
        EXPECT_EQ(hits[i].id, -7) << "slot " << i << " past the capacity was written";
    }
}
