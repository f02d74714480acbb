// DBSCAN of the velocity correction on small point sets in a plane where the distance is the
// Euclidean one. Neighbour counts use the kernel's counting radius 0.25, membership the eps 0.2.

#include "gpu/dbscan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr float kCountingRadius = 0.25f;
constexpr float kEps = 0.2f;

struct Point {
    float azimuth;
    float velocity;
};

// Kept points 0 .. n-1 are detections 0 .. n-1, as the filters leave them when nothing is dropped.
struct Frame {
    std::vector<detection> detections;
    std::vector<int> kept;
    std::vector<float> distances;

    explicit Frame(const std::vector<Point>& points)
    {
        const std::size_t m = points.size();
        detections.resize(m);
        distances.resize(m * m);
        for (std::size_t i = 0; i < m; ++i) {
            detections[i].azimuth = points[i].azimuth;
            detections[i].velocity = points[i].velocity;
            kept.push_back(static_cast<int>(i));
        }
        for (std::size_t i = 0; i < m; ++i) {
            for (std::size_t j = 0; j < m; ++j) {
                const float d =
                    std::hypot(points[i].azimuth - points[j].azimuth, points[i].velocity - points[j].velocity);
                distances[i * m + j] = d;
                if (i != j && d < kCountingRadius) {
                    ++detections[i].neighbours;
                }
            }
        }
    }

    DbscanPoints points()
    {
        return {detections.data(), kept.data(), distances.data(), static_cast<uint32_t>(kept.size())};
    }

    std::vector<int> labels() const
    {
        std::vector<int> result;
        for (const auto& d : detections) {
            result.push_back(d.cluster_number);
        }
        return result;
    }
};

// n points on a small circle of radius r around (azimuth, velocity).
std::vector<Point> group(float azimuth, float velocity, int n, float r = 0.05f)
{
    std::vector<Point> points;
    for (int i = 0; i < n; ++i) {
        const float t = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
        points.push_back({azimuth + r * std::cos(t), velocity + r * std::sin(t)});
    }
    return points;
}

std::vector<Point> join(std::vector<Point> a, const std::vector<Point>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Case {
    std::string name;
    std::vector<Point> points;
    int min_points;
    int max_clusters;
    int clusters;
    std::vector<int> labels;
    std::vector<std::vector<int>> members;  // per cluster, in joining order; empty: not checked
};

std::vector<Case> cases()
{
    const auto six = group(0, 0, 6);
    const auto far_six = group(10, 3, 6);
    // A lone point 0.19 from the first of six: within eps of a core point, but with three
    // neighbours it is noise by the time the six are clustered.
    const std::vector<Point> lone = {{0.05f + 0.19f, 0.0f}};
    // A core point whose six neighbours all sit 0.22 away: counted, never reached.
    std::vector<Point> ring = {{0, 0}};
    for (const auto& p : group(0, 0, 6, 0.22f)) {
        ring.push_back(p);
    }
    // Two chains 0.12 apart per step and a border point X 0.15 from the end of each: X counts two
    // neighbours, so with minPts 3 it is no core point, and the first chain to reach it keeps it.
    std::vector<Point> chains;
    for (int i = 0; i < 6; ++i) {
        chains.push_back({-0.12f * static_cast<float>(i), 0.0f});
    }
    chains.push_back({0.15f, 0.0f});
    for (int i = 0; i < 6; ++i) {
        chains.push_back({0.30f + 0.12f * static_cast<float>(i), 0.0f});
    }
    return {
        {"ThreeClosePointsAreNoise", group(0, 0, 3), 5, 30, 0, {-1, -1, -1}, {}},
        {"SixClosePointsFormOneClusterSeedFirst", six, 5, 30, 1, {1, 1, 1, 1, 1, 1}, {{0, 1, 2, 3, 4, 5}}},
        {"EarlyNoiseStaysNoise", join(lone, six), 5, 30, 1, {-1, 1, 1, 1, 1, 1, 1}, {{1, 2, 3, 4, 5, 6}}},
        {"TwoGroupsTwoClustersInListOrder",
         join(far_six, six),
         5,
         30,
         2,
         {1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2},
         {{0, 1, 2, 3, 4, 5}, {6, 7, 8, 9, 10, 11}}},
        {"NeighboursBetweenEpsAndTheCountingRadiusStayOut", ring, 5, 30, 1, {1, -1, -1, -1, -1, -1, -1}, {{0}}},
        {"FullTableMakesFurtherCorePointsNoise",
         join(six, far_six),
         5,
         1,
         1,
         {1, 1, 1, 1, 1, 1, -1, -1, -1, -1, -1, -1},
         {{0, 1, 2, 3, 4, 5}}},
        {"BorderPointJoinsTheFirstClusterThatReachesIt", chains, 3, 30, 2, {1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2}, {}},
        {"FewerThanThreePoints", group(0, 0, 2), 1, 30, 1, {1, 1}, {{0, 1}}},
        {"NoPoints", {}, 5, 30, 0, {}, {}},
    };
}

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class DbscanCases : public testing::TestWithParam<Case> {};

TEST_P(DbscanCases, LabelsAndMembers)
{
    const Case& c = GetParam();
    Frame frame(c.points);
    std::vector<cluster> table(static_cast<std::size_t>(c.max_clusters) + 1);  // one spare record stays zero
    const int found = dbscan(frame.points(), c.min_points, kEps, table.data(), c.max_clusters);
    ASSERT_EQ(found, c.clusters);
    EXPECT_EQ(frame.labels(), c.labels);
    for (const auto& d : frame.detections) {
        EXPECT_TRUE(d.visited);
    }
    for (int k = 0; k < found; ++k) {
        const cluster& cl = table[k];
        EXPECT_EQ(cl.id, k + 1);
        if (!c.members.empty()) {
            EXPECT_EQ(std::vector<int>(cl.points, cl.points + cl.num_points), c.members[k]);
        }
        float lo = 1e9f;
        float hi = -1e9f;
        for (uint32_t i = 0; i < cl.num_points; ++i) {
            lo = std::min(lo, frame.detections[cl.points[i]].azimuth);
            hi = std::max(hi, frame.detections[cl.points[i]].azimuth);
        }
        EXPECT_EQ(cl.min_azimuth, lo);
        EXPECT_EQ(cl.max_azimuth, hi);
    }
    EXPECT_EQ(table[c.max_clusters].num_points, 0u);
}

INSTANTIATE_TEST_SUITE_P(Dbscan, DbscanCases, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(Dbscan, AFullMemberListStillLabelsEveryPointItReaches)
{
    const int n = kClusterMaxPoints + 5;
    std::vector<Point> points(n, Point{1.0f, -2.0f});
    Frame frame(points);
    std::vector<cluster> table(1);
    ASSERT_EQ(dbscan(frame.points(), 5, kEps, table.data(), 1), 1);
    EXPECT_EQ(table[0].num_points, static_cast<uint32_t>(kClusterMaxPoints));
    for (const auto& d : frame.detections) {
        EXPECT_EQ(d.cluster_number, 1);
    }
}

}  // namespace
