// The range the chain gives a detection: its range bin in metres less the range correction, in the
// detection record and in the point that is published. A correction of the wrong sign moves every
// point by twice the correction, which end-to-end tolerances on far targets do not see.

#include "gpu/radar_processor.h"
#include "support/case_name.h"
#include "support/scratch_directory.h"
#include "test_application.h"

#include "recording_generator/frame_synthesizer.h"
#include "recording_generator/radar_layout.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>

namespace {

using kelvaro::recording::FrameSynthesizer;
using kelvaro::recording::RadarGeometry;
using kelvaro::recording::SynthesisSettings;
using kelvaro::recording::Target;

constexpr int kTargetBin = 40;

// One target exactly on range bin 40, at rest and broadside, over noise.
std::string frameBytes()
{
    const RadarGeometry geometry;
    const double range_m = kTargetBin * double(geometry.range_bin_size) - double(geometry.range_corr);
    SynthesisSettings settings;
    settings.noise_sigma = 10;
    settings.threads = 4;
    std::string bytes(kelvaro::recording::kFrameBytes, '\0');
    FrameSynthesizer({Target{range_m, 0, 0, 0, 200, 0}}, settings)
        .synthesize(0, reinterpret_cast<uint32_t*>(bytes.data()));
    return bytes;
}

struct Correction {
    const char* what;
    const char* range_corr;
    float range;  // m, of a detection in range bin 40 of 0.390625 m
};

void PrintTo(const Correction& c, std::ostream* os)
{
    *os << c.what << ": range_corr " << c.range_corr;
}

class DetectionRange : public testing::TestWithParam<Correction> {};

TEST_P(DetectionRange, IsTheRangeBinLessTheRangeCorrection)
{
    ScratchDirectory scratch;
    TestApplication app({{"disable_v4l", "true"},
                         {"peakval", KELVARO_PEAKVAL_FILE},
                         {"silent", "true"},
                         {"rvc_protocol", "3"},
                         {"range_corr", GetParam().range_corr}});
    RadarProcessor processor(app);
    ASSERT_EQ(processor.initialize(), 0);
    std::istringstream raw(frameBytes());
    ASSERT_EQ(processor.frameFromFile(raw), 0);

    int found = 0;
    for (uint32_t i = 0; i < processor.frameMetadata().num_detections; ++i) {
        const detection& d = processor.hostDetections()[i];
        if (d.range_idx != kTargetBin) {
            continue;
        }
        ++found;
        EXPECT_FLOAT_EQ(d.range, GetParam().range) << "detection " << i;
        EXPECT_FLOAT_EQ(processor.polarResults()[i].range, GetParam().range) << "detection " << i;
    }
    EXPECT_GT(found, 0) << "no detection in range bin " << kTargetBin;
    processor.shutdown();
}

INSTANTIATE_TEST_SUITE_P(Corrections, DetectionRange,
                         testing::Values(Correction{"none", "0", 15.625f}, Correction{"the default", "0.175", 15.45f},
                                         Correction{"a long feed", "1.5", 14.125f}),
                         caseName<Correction>);

}  // namespace
