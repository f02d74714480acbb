// Every kernel whose faults would hide inside plausible numbers, run on a fixture and compared
// with its CPU reference. One row per kernel and input; tolerance is the largest difference
// allowed per output value.

#include "kernel_cases.h"

#include <gtest/gtest.h>

#include <gpu_host/fast_paths.h>

#include "support/case_name.h"

#include <cmath>
#include <cstring>
#include <ostream>

namespace {

// One table row: the two texts together form the test name, and run produces both the kernel
// output and its reference. A tolerance of 0 demands equal values.
struct KernelCase {
    const char* kernel;
    const char* input;
    // Called twice per test, once for each path, so it has to set up its own fixture and device
    // state every time.
    Comparison (*run)();
    double tolerance;
};

// GoogleTest uses this to print the parameter; without it a failure would show the raw bytes of
// the struct.
std::ostream& operator<<(std::ostream& os, const KernelCase& c)
{
    return os << c.kernel << ": " << c.input;
}

// Kernel names repeat, so the input text must make each pair distinct, or two tests would end up
// with the same name. MergePeaks alone is allowed a difference, 1e-5; the other rows must match
// exactly.
const KernelCase kKernelCases[] = {
    {"CFAR_1D_Range_Doppler", "training cells wrapping at range bin 0 and Doppler rows 0 and 127",
     cfarWrappedTrainingCells, 0.0},
    {"CFAR_1D_Range_Doppler", "range correction 0.175 and range bins 242 to 250", cfarRangeCorrectionAndLastBins, 0.0},
    {"CFAR_1D_Range_Doppler", "guard 120 and train 20, past one Doppler wrap-around", cfarTrainingReachingPastTheMap,
     0.0},
    {"CFAR_1D_Range_Doppler", "no training cells", cfarWithoutTrainingCells, 0.0},
    {"CFAR_1D_Range_Doppler", "cell exactly on the threshold", cfarThresholdIsStrict, 0.0},
    {"CFAR_1D_Range_Doppler", "alternative pruning mode marks the mask", cfarAlternativeModeMask, 0.0},
    {"PeakPruning", "equal, vertical and diagonal neighbours", pruningNeighbourRules, 0.0},
    {"PeakPruning", "pruning range edge between bins 38 and 39", pruningRangeLimit, 0.0},
    {"PeakPruning", "alternative mode needs a masked neighbour", pruningAlternativeMode, 0.0},
    {"PeakPruning", "neighbours across the map edges", pruningWrappedNeighbours, 0.0},
    {"PeakPruning", "counter past the hit-list capacity", pruningStopsAtCapacity, 0.0},
    {"DeltaPhi", "four detections, whole unwrap table", deltaPhiBatched, 0.0},
    {"DeltaPhi", "one detection, its own candidate row", deltaPhiSingleDetectionRow, 0.0},
    {"DeltaPhi", "zero step and steps near +pi and -pi", deltaPhiEdgeCandidates, 0.0},
    {"FindComplexPeak", "six hypothesis rows, one with a tie", complexPeakRows, 0.0},
    {"FindSimplePeak", "summed elevation rows and an empty row", simplePeakRows, 0.0},
    {"CB_Shift1D", "three channel maps", channelShiftCallback, 0.0},
    {"CB_AzShift", "five azimuth transforms", azimuthShiftCallback, 0.0},
    {"CB_ElShiftFilter", "five elevation transforms", elevationShiftFilterCallback, 0.0},
    {"FrameToChannels", "random samples, window and calibration on channels 0 to 17",
     frameToChannelsWindowedAndCalibrated, 0.0},
    {"FrameToChannels", "sample 0x8000FFFF on channel 17", frameToChannelsSampleHalves, 0.0},
    {"SquareLawDetector", "three channel maps", squareLawThreeChannels, 0.0},
    {"channelSum", "five channels onto a filled map, one silent cell", channelSumOntoTheInitialMap, 0.0},
    {"DCBinVals", "three detections, whole phase table", dcBinValsBatched, 0.0},
    {"DCBinVals", "one detection, its own phase row", dcBinValsSingleDetectionRow, 0.0},
    {"CreateAzimuthArray", "two detections", azimuthApertures, 0.0},
    {"CreateElevationArray", "six rows launched as ten", elevationApertures, 0.0},
    {"ElevationSum", "ten rows, bins 83 to 171", elevationPowerSum, 0.0},
    {"MergePeaks", "winner, ties, no positive product, NaN products", mergePeaksHypothesisChoice, 1e-5},
    {"pdist2", "identity inverse covariance", pdist2Identity, 0.0},
    {"pdist2", "weighted inverse covariance", pdist2Weighted, 0.0},
    {"pdist2", "indefinite inverse covariance", pdist2Indefinite, 0.0},
};

class KernelAgainstGold : public ::testing::TestWithParam<KernelCase> {};

// The switch is global to the process, so it is set right before the run and turned back on
// afterwards. A case run with it off therefore does not change the path taken by later tests.
Comparison runCase(const KernelCase& c, bool fastPaths)
{
    gpu_host::setFastPaths(fastPaths);
    Comparison result = c.run();
    gpu_host::setFastPaths(true);
    return result;
}

// Returns void because ASSERT_EQ needs that. A failed assertion leaves only this function, and the
// caller carries on.
void expectNearGold(const KernelCase& c, const Comparison& result)
{
    // The length can itself be a result: the CFAR cases append five numbers per hit, so a missed
    // hit shows up here. It also keeps the loop from indexing past the device values.
    ASSERT_EQ(result.device.size(), result.gold.size());
    for (size_t i = 0; i < result.gold.size(); ++i) {
        const double device = result.device[i];
        const double gold = result.gold[i];
        // NaN and infinity need their own branches: a NaN difference fails every comparison, and
        // infinity minus infinity is NaN. A NaN from the device against a finite reference still
        // fails in the last branch.
        if (std::isnan(gold)) {
            EXPECT_TRUE(std::isnan(device)) << "value " << i;
        } else if (std::isinf(gold)) {
            EXPECT_EQ(device, gold) << "value " << i;
        } else {
            EXPECT_LE(std::fabs(device - gold), c.tolerance) << "value " << i << ": " << device << " vs " << gold;
        }
    }
}

// Every case runs twice: the kernel as written (a call per grid thread, fibers for block
// barriers) and, where the host build has one, its host version. Both meet the reference, and
// they agree with each other to the bit.
TEST_P(KernelAgainstGold, MatchesReference)
{
    const KernelCase& c = GetParam();
    // Both runs finish before anything is checked, so a mismatch on one path does not keep the
    // other from being reported.
    const Comparison plain = runCase(c, false);
    const Comparison fast = runCase(c, true);
    {
        // The trace lasts until the end of its block, so each failure message names only the path
        // it came from.
        SCOPED_TRACE("kernel as written");
        expectNearGold(c, plain);
    }
    {
        SCOPED_TRACE("host fast paths");
        expectNearGold(c, fast);
    }
    // Checked again because a size mismatch inside expectNearGold does not stop this test, and the
    // loop below indexes both vectors.
    ASSERT_EQ(fast.device.size(), plain.device.size());
    for (size_t i = 0; i < plain.device.size(); ++i) {
        const bool bothNaN = std::isnan(plain.device[i]) && std::isnan(fast.device[i]);
        // Comparing bytes is stricter than the tolerance: it separates +0 from -0 and catches
        // differences that 1e-5 would allow. NaNs are accepted as a pair first, since their bit
        // patterns may differ.
        EXPECT_TRUE(bothNaN || std::memcmp(&plain.device[i], &fast.device[i], sizeof(double)) == 0)
            << "value " << i << ": " << fast.device[i] << " on the fast paths, " << plain.device[i] << " without";
    }
}

// GoogleTest allows only letters, digits and underscores in these names, while the input texts
// contain spaces, commas and dots, so the joined text goes through testNameOf.
INSTANTIATE_TEST_SUITE_P(Kernels, KernelAgainstGold, ::testing::ValuesIn(kKernelCases),
                         [](const ::testing::TestParamInfo<KernelCase>& info) {
                             return testNameOf(std::string(info.param.kernel) + " " + info.param.input);
                         });

}  // namespace
