// Generated recordings replayed through the real dsp_server: what arrives on the network and in
// the CSV files. Each test runs in its own private network namespace (root needed, skipped
// otherwise) and scratch directory.

#include "replay_run.h"
#include "support/private_network_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>

namespace fs = std::filesystem;
using kelvaro::recording::ExpectedDetection;
using kelvaro::recording::RadarGeometry;
using kelvaro::recording::Target;

namespace {

constexpr uint64_t kStartNs = 1600000000123456789ULL;

// Detections CSV columns.
enum Column {
    kFrame = 0,
    kRange = 1,
    kVelocity = 2,
    kX = 4,
    kY = 5,
    kZ = 6,
    kSnr = 7,
    kRangeIdx = 10,
    kDopplerIdx = 11,
    kVelocityIdx = 12,
    kAzimuthIdx = 13,
    kElevationIdx = 14
};

// Well apart in range, Doppler and angle: azimuths on both sides, a few elevations, two
// velocities beyond one Doppler row span (about 2.6 m/s) and one beyond it the other way.
const std::vector<Target> kScene = {
    {12.0, 1.6, -30.0, 0.0, 40, 0},
    {29.0, -6.1, -8.0, 4.0, 40, 0},
    {50.0, 24.0, 15.0, -3.0, 40, 0},
    {74.0, 16.4, 40.0, 8.0, 40, 0},
};

// Pruning is limited to the nearest 15 m by default; over the whole range it leaves one point per
// target instead of a cluster of neighbouring cells.
const std::string kPruneEverywhere = "-Dpeak_pruning_range=120";

using ReplayTest = PrivateNetworkTest;

bool near(double value, double expected, double tolerance)
{
    return std::fabs(value - expected) <= tolerance;
}

bool matches(const CsvRow& row, const ExpectedDetection& e)
{
    return near(row.number(kRangeIdx), e.range_idx, 1) && near(row.number(kVelocityIdx), e.velocity_idx, 1) &&
           near(row.number(kAzimuthIdx), e.azimuth_idx, 1) && near(row.number(kElevationIdx), e.elevation_idx, 1);
}

// The target of kScene a detection row shows within one bin in every index, or none.
std::optional<std::size_t> targetOf(const CsvRow& row)
{
    for (std::size_t t = 0; t < kScene.size(); ++t) {
        if (matches(row, kelvaro::recording::expectedDetection(kScene[t], RadarGeometry{}))) {
            return t;
        }
    }
    return std::nullopt;
}

// Without the velocity correction every point leaves with the ground velocity NaN; with it, a
// scene this sparse would be skipped and give the same, by chance.
TEST_F(ReplayTest, EveryTargetArrivesWithinOneBinAndTheCsvAgreesWithTheDatagrams)
{
    writeRecording(dir, {kScene, kScene}, kStartNs);
    const ReplayResult r = replay(dir, {kPruneEverywhere, "-Dradar_vel_corr=false"});
    ASSERT_EQ(r.exit_code, 0) << r.console;
    ASSERT_EQ(r.frames.size(), 2u);
    ASSERT_EQ(r.frame_rows.size(), 2u);
    const char* frame_times[] = {"2020-09-13 12:26:40.123456789", "2020-09-13 12:26:40.223456789"};

    std::size_t row_index = 0;
    for (uint32_t f = 0; f < 2; ++f) {
        SCOPED_TRACE(f);
        const ReceivedFrame& frame = r.frames.at(f);
        EXPECT_EQ(frame.timestamp, kStartNs + f * 100000000ULL);
        EXPECT_EQ(frame.expected, frame.points.size());
        EXPECT_EQ(r.frame_rows[f].fields.at(0), std::to_string(f));
        EXPECT_EQ(r.frame_rows[f].fields.at(4), std::to_string(frame.points.size()));
        EXPECT_EQ(r.frame_rows[f].fields.back(), frame_times[f]);

        std::vector<bool> found(kScene.size(), false);
        std::size_t ghosts = 0;
        for (const auto& p : frame.points) {
            ASSERT_LT(row_index, r.detection_rows.size());
            const CsvRow& row = r.detection_rows[row_index++];
            EXPECT_EQ(row.number(kFrame), f);
            EXPECT_NEAR(row.number(kX), p.x, 1e-3 * (1 + std::fabs(p.x)));
            EXPECT_NEAR(row.number(kY), p.y, 1e-3 * (1 + std::fabs(p.y)));
            EXPECT_NEAR(row.number(kZ), p.z, 1e-3 * (1 + std::fabs(p.z)));
            EXPECT_NEAR(row.number(kVelocity), p.velocity, 1e-4 * (1 + std::fabs(p.velocity)));
            EXPECT_NEAR(row.number(kSnr), p.snr, 1e-3 * (1 + std::fabs(p.snr)));
            EXPECT_TRUE(std::isnan(p.ground_velocity));
            EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), row.number(kRange), 1e-3 * row.number(kRange));

            const std::optional<std::size_t> t = targetOf(row);
            if (!t) {
                ++ghosts;
                continue;
            }
            found[*t] = true;
            const ExpectedDetection e = kelvaro::recording::expectedDetection(kScene[*t], RadarGeometry{});
            EXPECT_NEAR(p.x, e.x, 0.02 * kScene[*t].range_m + 0.5);
            EXPECT_NEAR(p.y, e.y, 0.02 * kScene[*t].range_m + 0.5);
            EXPECT_NEAR(p.z, e.z, 0.02 * kScene[*t].range_m + 0.5);
        }
        for (std::size_t t = 0; t < kScene.size(); ++t) {
            EXPECT_TRUE(found[t]) << "target " << t << " at " << kScene[t].range_m << " m";
        }
        EXPECT_LE(ghosts, 3u);
    }
    EXPECT_EQ(row_index, r.detection_rows.size());
}

// Every channel with a gain and a phase of its own in the raw data, and the calibration file that
// measured them: the calibration must turn each channel back into the reference channel's answer,
// or the angles of every target come out wrong.
TEST_F(ReplayTest, ComplexChannelGainsAreCalibratedAway)
{
    std::vector<std::complex<double>> gains;
    for (int c = 0; c < 192; ++c) {
        gains.push_back(std::polar(0.6 + 0.8 * ((c * 37) % 100) / 100.0, 2.4 * c));
    }
    writeRecording(dir, {kScene}, kStartNs, 10, gains);
    const ReplayResult r = replay(dir, {kPruneEverywhere, "-Dradar_vel_corr=false"});
    ASSERT_EQ(r.exit_code, 0) << r.console;
    std::vector<bool> found(kScene.size(), false);
    std::size_t ghosts = 0;
    for (const CsvRow& row : r.detection_rows) {
        const std::optional<std::size_t> t = targetOf(row);
        if (t) {
            found[*t] = true;
        } else {
            ++ghosts;
        }
    }
    EXPECT_EQ(found, std::vector<bool>(kScene.size(), true));
    EXPECT_LE(ghosts, 3u);
}

TEST_F(ReplayTest, BatchedAndPerDetectionAngleChainsAgreeOnEveryIndex)
{
    writeRecording(dir, {kScene}, kStartNs);
    const ReplayResult batched = replay(dir, {});
    const ReplayResult per_detection = replay(dir, {"-Ddebug_alternate_chain=true"});
    ASSERT_EQ(batched.exit_code, 0) << batched.console;
    ASSERT_EQ(per_detection.exit_code, 0) << per_detection.console;
    ASSERT_GT(batched.detection_rows.size(), kScene.size());
    ASSERT_EQ(batched.detection_rows.size(), per_detection.detection_rows.size());
    // CFAR claims its hit slots in no fixed order, so detections are matched by their cell.
    auto byCell = [](const std::vector<CsvRow>& rows) {
        std::map<std::pair<std::string, std::string>, std::vector<std::string>> cells;
        for (const auto& row : rows) {
            cells[{row.fields.at(kRangeIdx), row.fields.at(kDopplerIdx)}] = {
                row.fields.at(kVelocityIdx), row.fields.at(kAzimuthIdx), row.fields.at(kElevationIdx)};
        }
        return cells;
    };
    EXPECT_EQ(byCell(batched.detection_rows), byCell(per_detection.detection_rows));
}

TEST_F(ReplayTest, FramesWithoutDetectionsPublishNothingAndKeepTheFrameNumber)
{
    writeRecording(dir, {{}, {}, kScene}, kStartNs);
    const ReplayResult r = replay(dir, {kPruneEverywhere});
    ASSERT_EQ(r.exit_code, 0) << r.console;
    ASSERT_EQ(r.frames.size(), 1u);
    // The two noise-only frames did not advance the number: the first frame with detections is 0.
    ASSERT_EQ(r.frames.count(0), 1u);
    EXPECT_EQ(r.frames.at(0).timestamp, kStartNs + 2 * 100000000ULL);
    ASSERT_EQ(r.frame_rows.size(), 1u);
    EXPECT_EQ(r.frame_rows[0].fields.at(0), "0");
    for (const auto& row : r.detection_rows) {
        EXPECT_EQ(row.fields.at(kFrame), "0");
    }
}

TEST_F(ReplayTest, MoreHitsThanTheLimitPublishOnlyRealDetections)
{
    // Forty strong targets between bins spread their leakage over many cells: far more CFAR hits
    // than the 4092 records the hit list holds, some of the stored ones then pruned.
    std::vector<Target> crowd;
    for (int i = 0; i < 40; ++i) {
        crowd.push_back({5.3 + i * 2.37, -2.3 + (i % 9) * 0.57, -40.0 + (i * 7) % 80, 0.0, 3000, 0});
    }
    writeRecording(dir, {crowd}, kStartNs);
    const ReplayResult r = replay(dir, {kPruneEverywhere});
    ASSERT_EQ(r.exit_code, 0) << r.console;
    EXPECT_NE(r.console.find("counter (" + std::to_string(r.detection_rows.size()) + ") != num_detections ("),
              std::string::npos)
        << r.console;
    ASSERT_EQ(r.frames.size(), 1u);
    const ReceivedFrame& frame = r.frames.at(0);
    EXPECT_EQ(frame.points.size(), frame.expected);
    EXPECT_LT(frame.points.size(), 4092u);
    EXPECT_GT(frame.points.size(), 0u);
    EXPECT_EQ(r.detection_rows.size(), frame.points.size());
    std::size_t zero_points = 0;
    for (const auto& p : frame.points) {
        zero_points += (p.x == 0 && p.y == 0 && p.z == 0 && p.velocity == 0 && p.snr == 0) ? 1 : 0;
    }
    EXPECT_EQ(zero_points, 0u);
}

TEST_F(ReplayTest, DebugDumpsHaveTheirNamesAndSizes)
{
    const std::vector<Target> one = {kScene[1]};
    writeRecording(dir, {one}, kStartNs);
    const ReplayResult r =
        replay(dir, {kPruneEverywhere, "-Ddebug_save_im_data=1", "-Ddebug_save_detection_data=true"});
    ASSERT_EQ(r.exit_code, 0) << r.console;
    ASSERT_FALSE(r.detection_rows.empty());
    const std::size_t n = r.detection_rows.size();
    const fs::path log = dir / "log";
    struct Dump {
        std::string name;
        uintmax_t bytes;
    };
    std::vector<Dump> dumps = {
        {"debug-hamming-window.bin", 131072},
        {"debug-hann-window.bin", 131072},
        {"debug-0-raw.bin", 25165824},
        {"debug-0-pre.bin", 50331648},
        {"debug-0-post-fft-shift.bin", 50331648},
        {"debug-0-square-law.bin", 25165824},
        {"debug-0-channel-sum.bin", 131072},
        {"debug-0-detections.bin", 4092 * 76},
    };
    for (const auto& row : r.detection_rows) {
        const std::string cell = "-r" + row.fields.at(kRangeIdx) + "-d" + row.fields.at(kDopplerIdx) + ".bin";
        for (const Dump& d : std::vector<Dump>{{"dc-bin-vals", 4608},
                                               {"az", 6144},
                                               {"az-hann", 6144},
                                               {"az-fft", 6144},
                                               {"az-max", 12},
                                               {"el", 36864},
                                               {"el-fft", 36864},
                                               {"el-sum", 3072},
                                               {"el-max", 12}}) {
            dumps.push_back({"debug-0-" + d.name + cell, d.bytes});
        }
    }
    for (const Dump& d : dumps) {
        ASSERT_TRUE(fs::exists(log / d.name)) << d.name;
        EXPECT_EQ(fs::file_size(log / d.name), d.bytes) << d.name;
    }

    // The detections dump holds the frame's records sorted by cell index, then cleared records.
    std::ifstream in(log / "debug-0-detections.bin", std::ios::binary);
    std::vector<int32_t> words(4092 * 19);
    in.read(reinterpret_cast<char*>(words.data()), static_cast<std::streamsize>(words.size() * 4));
    for (std::size_t i = 0; i < 4092; ++i) {
        const int32_t id = words[i * 19];
        const int32_t range_idx = words[i * 19 + 1];
        const int32_t doppler_idx = words[i * 19 + 2];
        if (i < n) {
            EXPECT_EQ(id, doppler_idx * 256 + range_idx);
            EXPECT_NE(range_idx, 0);
            if (i > 0) {
                EXPECT_LT(words[(i - 1) * 19], id);
            }
        } else {
            EXPECT_EQ(id, 0);
            EXPECT_EQ(range_idx, 0);
        }
    }
}

}  // namespace
