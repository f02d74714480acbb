// The sensor velocity fit on small clusters: exact data, azimuth spans at the limit, degenerate
// normal matrices and failing cuSOLVER calls.

#include "gpu/sensor_velocity_solve.h"
#include "support/captured_log.h"

#include "gpu_host/failure_injection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.141592653589793;

// Each test runs pinv2 on one hand-made cluster: members() fills detections and group, solve()
// passes them with the buffers from SetUp, and the result is read from the return value, metadata
// and the captured log.
class SolveTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The lowest threshold lets messages of every priority through, so the tests can match
        // them in the log.
        logger.setLevel(Poco::Message::PRIO_TRACE);
        ASSERT_EQ(cudaStreamCreateWithFlags(&stream, cudaStreamNonBlocking), cudaSuccess);
        ASSERT_EQ(cudaMallocManaged(&vandermonde, 3 * 64 * sizeof(float)), cudaSuccess);
        ASSERT_EQ(cudaMallocManaged(&coeff, 64 * sizeof(float)), cudaSuccess);
        ASSERT_EQ(cudaMallocManaged(&work, 16 * sizeof(float)), cudaSuccess);
        ASSERT_EQ(cudaMallocManaged(&info, sizeof(int)), cudaSuccess);
        // Marker values that no test case uses as a sensor velocity: finding them afterwards shows
        // that pinv2 wrote no result.
        metadata.vs_x = 123.0f;
        metadata.vs_y = -45.0f;
    }
    void TearDown() override
    {
        // An ASSERT that ends a test early skips the clearing in its loop, so planned failures are
        // also dropped here, before they can reach the next test.
        gpu_host::clearCallFailures();
        cudaFree(vandermonde);
        cudaFree(coeff);
        cudaFree(work);
        cudaFree(info);
        cudaStreamDestroy(stream);
    }

    // Members at the given azimuths whose radial velocities follow the model for (vs_x, vs_y).
    void members(const std::vector<float>& azimuths, float vs_x, float vs_y)
    {
        detections.assign(azimuths.size(), detection{});
        group = cluster{};
        for (std::size_t i = 0; i < azimuths.size(); ++i) {
            // A point ahead of an approaching sensor closes in, hence the minus sign: (10, 0)
            // gives -10 at azimuth 0, and (0, 1) gives -1 at azimuth 90.
            const double a = azimuths[i] * kPi / 180.0;
            detections[i].azimuth = azimuths[i];
            detections[i].velocity = static_cast<float>(-(vs_x * std::cos(a) + vs_y * std::sin(a)));
            // The cluster holds indices into detections, not copies, and num_points, zeroed above,
            // serves as the write position.
            group.points[group.num_points++] = static_cast<int>(i);
        }
    }

    // Returns what pinv2 returns: 0 when solved, -1 for too small a span, the order of the failing
    // minor, or a cuSOLVER status. A 2 can be either of the last two, so the log message tells
    // them apart. metadata is not reset between calls.
    int solve(int min_span = 5)
    {
        const SolveBuffers buffers{vandermonde, coeff, work, 16, info, &stream};
        return pinv2(group, detections.data(), buffers, min_span, scratch, metadata, logger);
    }

    Poco::Logger& logger = Poco::Logger::get("SolveTest");
    CapturedLog log{"SolveTest"};
    cudaStream_t stream = nullptr;
    float* vandermonde = nullptr;
    float* coeff = nullptr;
    float* work = nullptr;
    int* info = nullptr;
    std::vector<detection> detections;
    cluster group{};
    SolveScratch scratch;
    frame_metadata metadata{};
};

TEST_F(SolveTest, ExactDataGiveTheSensorVelocityBack)
{
    struct Case {
        std::vector<float> azimuths;
        float vs_x;
        float vs_y;
    };
    // Neighbouring cases differ in both components, so a result left over from the case before
    // cannot pass. The pair 12 and 17 spans exactly the default minimum of 5 degrees.
    const Case cases[] = {
        {{-40, -25, -10, 0, 10, 25, 40}, 10.0f, 0.0f},  // straight along azimuth 0
        {{-40, -25, -10, 0, 10, 25, 40}, 8.0f, -3.0f},
        {{-60, -59, -20, 30, 31}, -5.0f, 2.5f},  // moving backwards
        {{12, 17}, 4.0f, 1.0f},                  // two members: exactly determined
        {{355, 362, 371}, 6.0f, 0.5f},           // azimuths beyond a turn reduce by 360
    };
    for (const Case& c : cases) {
        members(c.azimuths, c.vs_x, c.vs_y);
        ASSERT_EQ(solve(), 0) << c.vs_x << ", " << c.vs_y;
        // The tolerance has an absolute and a relative part: 2e-4 for an expected 0, 2.2e-3 for
        // 10.
        EXPECT_NEAR(metadata.vs_x, c.vs_x, 2e-4f * (1 + std::fabs(c.vs_x)));
        EXPECT_NEAR(metadata.vs_y, c.vs_y, 2e-4f * (1 + std::fabs(c.vs_y)));
    }
}

TEST_F(SolveTest, AzimuthSpanBelowTheMinimumIsRejectedBeforeTheFactorisation)
{
    struct Case {
        const char* name;
        std::vector<float> azimuths;
        int min_span;
        int result;
    };
    // The minimum is inclusive: 15 - 10 = 5 passes, 14.99 - 10 = 4.99 does not. An empty cluster
    // is rejected even when the minimum is zero.
    const Case cases[] = {
        {"span exactly the minimum", {10.0f, 12.0f, 15.0f}, 5, 0},
        {"span just below", {10.0f, 12.0f, 14.99f}, 5, -1},
        {"all at one azimuth", {7.0f, 7.0f, 7.0f, 7.0f}, 5, -1},
        {"negative azimuths two degrees apart", {-30.0f, -29.0f, -28.0f}, 5, -1},
        {"one member", {3.0f}, 5, -1},
        {"no member", {}, 5, -1},
        {"no member with a minimum of zero", {}, 0, -1},
    };
    for (const Case& c : cases) {
        members(c.azimuths, 5.0f, 1.0f);
        // The first case solves and overwrites the marker, so it is set again for the cases that
        // must leave it alone.
        metadata.vs_x = 123.0f;
        if (c.result != 0) {
            // A rejected cluster never reaches cuSOLVER: a failing handle would show.
            gpu_host::failCall("cusolverDnCreate", 1, CUSOLVER_STATUS_ALLOC_FAILED);
        }
        EXPECT_EQ(solve(c.min_span), c.result) << c.name;
        if (c.result != 0) {
            EXPECT_EQ(metadata.vs_x, 123.0f) << c.name;
            ASSERT_FALSE(log.messages().empty());
            EXPECT_EQ(log.messages().back(), "pinv2: azimuth range too small") << c.name;
        }
        // In a rejected case the planned failure is still pending and would otherwise hit a later
        // solve.
        gpu_host::clearCallFailures();
    }
}

TEST_F(SolveTest, NormalMatrixThatIsNotPositiveDefiniteReturnsTheMinor)
{
    // 0 and 360 degrees are the same direction: the two rows are equal and the normal matrix has rank one.
    members({0.0f, 360.0f}, 5.0f, 0.0f);
    // The span check passes because it sees 360 degrees, not 0. With rows (1, 0) and (1, 0) up to
    // sign, the normal matrix is {2, 0, 0, 0}: its first minor is 2, its second 0.
    EXPECT_EQ(solve(), 2);
    EXPECT_TRUE(log.contains("potrf: leading minor of order 2 is not positive definite"));
    EXPECT_EQ(metadata.vs_x, 123.0f);
    EXPECT_EQ(metadata.vs_y, -45.0f);
}

TEST_F(SolveTest, FailingSolverCallsEndTheSolveWithTheirStatus)
{
    struct Case {
        const char* call;
        cusolverStatus_t status;
        const char* message;
    };
    const Case cases[] = {
        {"cusolverDnCreate", CUSOLVER_STATUS_ALLOC_FAILED,
         "pinv2: cusolverDnCreate failed: CUSOLVER_STATUS_ALLOC_FAILED (2)"},
        {"cusolverDnSetStream", CUSOLVER_STATUS_INVALID_VALUE,
         "pinv2: cusolverDnSetStream failed: CUSOLVER_STATUS_INVALID_VALUE (3)"},
        {"cusolverDnSpotrf", CUSOLVER_STATUS_EXECUTION_FAILED,
         "pinv2: cusolverDnSpotrf failed: CUSOLVER_STATUS_EXECUTION_FAILED (6)"},
    };
    // The marker is not renewed in this loop, so the one solve that succeeds has to come after it.
    for (const Case& c : cases) {
        members({-20, 0, 20}, 5.0f, 1.0f);
        gpu_host::failCall(c.call, 1, c.status);
        EXPECT_EQ(solve(), static_cast<int>(c.status)) << c.call;
        ASSERT_FALSE(log.messages().empty());
        EXPECT_EQ(log.messages().back(), c.message);
        EXPECT_EQ(metadata.vs_x, 123.0f) << c.call;
        gpu_host::clearCallFailures();
    }
    // A handle that cannot be released is reported; the solution stands.
    gpu_host::failCall("cusolverDnDestroy", 1, CUSOLVER_STATUS_NOT_INITIALIZED);
    EXPECT_EQ(solve(), 0);
    EXPECT_TRUE(log.contains("pinv2: cusolverDnDestroy failed: CUSOLVER_STATUS_NOT_INITIALIZED (1)"));
    EXPECT_NEAR(metadata.vs_x, 5.0f, 1e-3f);
}

TEST(SolveMatrices, TwoByTwoAlgebra)
{
    Poco::Logger& logger = Poco::Logger::get("SolveTest");
    CapturedLog log("SolveTest");
    const float a[4] = {1, 2, 3, 4};
    const float b[4] = {5, 6, 7, 8};
    float c[4] = {};
    // Matrices are stored row by row: the first element is 1*5 + 2*7 = 19.
    multiply2x2(c, a, b);
    EXPECT_EQ(std::vector<float>(c, c + 4), (std::vector<float>{19, 22, 43, 50}));

    float t[4] = {1, 2, 3, 4};
    // Source and destination are the same array, so the transpose must not overwrite an
    // off-diagonal element before reading it.
    transpose2x2(t, t);
    EXPECT_EQ(std::vector<float>(t, t + 4), (std::vector<float>{1, 3, 2, 4}));

    float inverse[4] = {};
    // The determinant is 1*4 - 2*3 = -2, and the quotients are exact in binary, which allows
    // comparing with ==.
    EXPECT_EQ(invert2x2(inverse, a, logger), 0);
    EXPECT_EQ(std::vector<float>(inverse, inverse + 4), (std::vector<float>{-2.0f, 1.0f, 1.5f, -0.5f}));
    const float singular[4] = {1, 2, 2, 4};
    float untouched[4] = {9, 9, 9, 9};
    // Here the determinant is 1*4 - 2*2 = 0; the nines show that the output is left unwritten on
    // failure.
    EXPECT_EQ(invert2x2(untouched, singular, logger), -1);
    EXPECT_EQ(std::vector<float>(untouched, untouched + 4), (std::vector<float>{9, 9, 9, 9}));
    EXPECT_TRUE(log.contains("matrix determinant is zero - no inverse exists"));

    // 2 x 3 times 3 x 1
    const float m[6] = {1, 2, 3, 4, 5, 6};
    const float v[3] = {1, 0, -1};
    float r[2] = {7, 7};
    // Both rows give -2: 1 - 3 and 4 - 6. The result starts at 7, so adding to old contents would
    // give 5.
    matMul(r, m, v, 2, 3, 1);
    EXPECT_EQ(r[0], -2.0f);
    EXPECT_EQ(r[1], -2.0f);
}

}  // namespace
