// CFAR as the chain runs it: the hits of a whole frame, with the configured training and guard
// cells, against the reference CFAR on the same power map. The kernel is checked against that
// reference on its own; this shows that the chain hands it the configured windows.

#include "gpu/radar_processor.h"
#include "kernels/chain_geometry.h"
#include "src/gpu/kernels/cfar_gold.h"
#include "support/scratch_directory.h"
#include "test_application.h"

#include "recording_generator/frame_synthesizer.h"
#include "recording_generator/radar_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using kelvaro::recording::FrameSynthesizer;
using kelvaro::recording::SynthesisSettings;
using kelvaro::recording::Target;

// Strong and weak targets over range and Doppler, and noise: hits near and above the threshold
// whose count depends on how far out the noise is estimated.
std::string frameBytes()
{
    const std::vector<Target> targets = {
        {8, 2.0, -20, 0, 200, 0}, {15, -5.5, 10, 0, 40, 0}, {22, 0.4, 0, 0, 15, 0},    {31, 7.0, 30, 0, 60, 0},
        {33, 7.2, -5, 0, 20, 0},  {47, -1.2, 15, 0, 8, 0},  {60, 3.3, -35, 0, 400, 0}, {78, -8.0, 5, 0, 12, 0},
    };
    SynthesisSettings settings;
    settings.noise_sigma = 10;
    settings.threads = 4;
    std::string bytes(kelvaro::recording::kFrameBytes, '\0');
    FrameSynthesizer(targets, settings).synthesize(0, reinterpret_cast<uint32_t*>(bytes.data()));
    return bytes;
}

std::vector<float> readMap(const std::string& path)
{
    std::vector<float> map(static_cast<std::size_t>(kMapRows * kMapCols));
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(map.data()), static_cast<std::streamsize>(map.size() * sizeof(float)));
    EXPECT_EQ(in.gcount(), static_cast<std::streamsize>(map.size() * sizeof(float))) << path;
    return map;
}

std::vector<int> goldCells(const std::vector<float>& map, const cfar_settings& s)
{
    CfarGoldSettings gold;
    gold.train = s.range_train_cells;
    gold.guard = s.range_guard_cells;
    gold.range_threshold_db = s.range_threshold_db;
    gold.doppler_threshold_db = s.doppler_threshold_db;
    gold.range_corr = 0.175f;
    std::vector<int> cells;
    for (const cfar_detection& hit : cfarGold(map, gold).hits) {
        cells.push_back(hit.id);
    }
    return cells;
}

struct Windows {
    const char* train;
    const char* guard;
};

void PrintTo(const Windows& w, std::ostream* os)
{
    *os << "cfar_wr " << w.train << ", cfar_gr " << w.guard;
}

class CfarInChain : public testing::TestWithParam<Windows> {};

TEST_P(CfarInChain, HitsAreTheReferenceCfarsOnTheFramesPowerMap)
{
    ScratchDirectory scratch;
    // Every hit becomes a detection: no pruning, and no publication after the correction.
    TestApplication app({{"disable_v4l", "true"},
                         {"peakval", KELVARO_PEAKVAL_FILE},
                         {"silent", "true"},
                         {"debug_save_im_data", "1"},
                         {"peak_pruning", "false"},
                         {"rvc_protocol", "3"},
                         {"cfar_wr", GetParam().train},
                         {"cfar_gr", GetParam().guard}});
    RadarProcessor processor(app);
    ASSERT_EQ(processor.initialize(), 0);
    std::istringstream raw(frameBytes());
    ASSERT_EQ(processor.frameFromFile(raw), 0);

    const uint32_t n = processor.frameMetadata().num_detections;
    std::vector<int> cells;
    for (uint32_t i = 0; i < n; ++i) {
        const detection& d = processor.hostDetections()[i];
        cells.push_back(d.doppler_idx * kMapCols + d.range_idx);
    }
    std::sort(cells.begin(), cells.end());
    const std::vector<float> map = readMap("log/debug-0-channel-sum.bin");
    const cfar_settings& s = *processor.cfarSettings();
    const std::vector<int> gold = goldCells(map, s);
    EXPECT_GT(gold.size(), 8u);
    EXPECT_EQ(cells, gold);

    // The row can tell the training cells from the guard cells only where they differ.
    cfar_settings swapped = s;
    std::swap(swapped.range_train_cells, swapped.range_guard_cells);
    if (s.range_train_cells != s.range_guard_cells) {
        EXPECT_NE(goldCells(map, swapped), gold) << "the frame does not show a swap";
    }
    processor.shutdown();
}

INSTANTIATE_TEST_SUITE_P(Windows, CfarInChain,
                         testing::Values(Windows{"8", "2"}, Windows{"2", "8"}, Windows{"4", "0"}, Windows{"12", "5"}),
                         [](const testing::TestParamInfo<Windows>& info) {
                             return std::string("Train") + info.param.train + "Guard" + info.param.guard;
                         });

}  // namespace
