/*
 * Drives the receiver with built datagrams and checks which frames reach the callback, in what
 * order and with what content. The fixture owns the contexts and passes its list of deliveries as
 * user data; the callback copies each cloud into that list, and the tests compare it with the
 * chunks they sent. Return codes, captured messages and some context fields are checked too.
 * Contexts keep their state between calls, so the order of the datagrams within a test is the
 * substance of most cases.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "datagram_builder.h"
#include "kelvaro_radar_api_core/point_cloud_receiver.h"
#include "sink_capture.h"

namespace {

// Holds its own copy of the points, because the receiver clears the frame's storage after
// delivery.
struct Delivered {
    uint32_t frame_index;
    uint64_t timestamp;
    uint16_t position_id;
    uint16_t expected;
    uint16_t received;
    uint16_t mode;
    std::vector<kelvaro_radar_point> points;
    kelvaro_radar_point_cloud_api_context* context;
};

// Contexts are about 3 MiB each: keep them on the heap.
class Receiver : public testing::Test {
protected:
    void SetUp() override { init(1); }

    void init(size_t count)
    {
        // The new array is not value-initialised, so the library's init call below has to run
        // before any datagram is handled. Calling init again replaces the contexts but keeps
        // earlier deliveries.
        contexts.reset(new kelvaro_radar_point_cloud_api_context[count]);
        context_count = count;
        kelvaro_init_radar_point_cloud_api_contexts(&Receiver::record, &delivered, contexts.get(), count);
    }

    // Static because the C interface takes a plain function pointer; the fixture's list is reached
    // through user_data instead.
    static void record(const kelvaro_radar_point_cloud* cloud, kelvaro_radar_point_cloud_api_context* context)
    {
        auto* out = static_cast<std::vector<Delivered>*>(context->user_data);
        out->push_back(
            {cloud->frame_index, cloud->timestamp, cloud->radar_position_id, cloud->num_points_expected,
             cloud->num_points_received, cloud->radar_mode,
             std::vector<kelvaro_radar_point>(cloud->radar_points, cloud->radar_points + cloud->num_points_received),
             context});
    }

    // Part `part` of a frame sent as chunks of `sizes`; point values encode their place in the frame.
    static std::vector<uint8_t> part(uint32_t frame, const std::vector<uint16_t>& sizes, size_t part_index,
                                     uint16_t position = 7, uint16_t version = 2)
    {
        DatagramSpec s;
        s.version = version;
        s.frame_index = frame;
        // Differs for each part, so a test can tell which part supplied the delivered timestamp.
        s.timestamp = 1000 * frame + part_index;
        s.position_id = position;
        s.points_expected = 0;
        size_t before = 0;
        for (size_t i = 0; i < sizes.size(); ++i) {
            // Every part announces the total of all chunks, while before counts just the points of
            // the chunks ahead of this one.
            s.points_expected = static_cast<uint16_t>(s.points_expected + sizes[i]);
            if (i < part_index)
                before += sizes[i];
        }
        s.points_in_packet = sizes[part_index];
        // For frame 5 in chunks of 60, 60 and 30, part 1 starts at 5060 and part 2 at 5120.
        s.first_value = static_cast<float>(frame * 1000 + before);
        return buildDatagram(s);
    }

    int handle(const std::vector<uint8_t>& d)
    {
        return kelvaro_handle_possible_radar_point_cloud_packet_multi(contexts.get(), context_count, d.data(),
                                                                      d.size());
    }

    // The points of a delivered frame, checked against the chunks they came from in arrival order.
    static void expectPoints(const Delivered& f, const std::vector<std::pair<size_t, uint16_t>>& chunks)
    {
        // Each chunk is a pair of its offset within the frame and its number of points; k runs on
        // across the chunks.
        size_t k = 0;
        for (const auto& chunk : chunks)
            for (size_t i = 0; i < chunk.second; ++i, ++k) {
                // A failed ASSERT leaves this helper, which prevents reading past the end of the
                // points.
                ASSERT_LT(k, f.points.size());
                const float first = static_cast<float>(f.frame_index * 1000 + chunk.first);
                EXPECT_EQ(f.points[k].x, pointValue(first, i, 0));
                EXPECT_EQ(f.points[k].snr, pointValue(first, i, 4));
                // Field 5 exists from the 24-byte layout on, so this helper does not suit version
                // 1 frames.
                EXPECT_EQ(f.points[k].ground_velocity, pointValue(first, i, 5));
            }
        EXPECT_EQ(k, f.points.size());
    }

    std::vector<uint32_t> deliveredFrames() const
    {
        std::vector<uint32_t> frames;
        for (const auto& d : delivered)
            frames.push_back(d.frame_index);
        return frames;
    }

    // Lives as long as the test, so all() returns the messages of every call made so far.
    SinkCapture sinks;
    std::unique_ptr<kelvaro_radar_point_cloud_api_context[]> contexts;
    size_t context_count = 0;
    std::vector<Delivered> delivered;
};

TEST_F(Receiver, FrameInOrderIsDeliveredOnceWithTheFirstTimestamp)
{
    // At most 60 points fit in a version-2 datagram, so 150 points take three.
    const std::vector<uint16_t> sizes{60, 60, 30};
    EXPECT_EQ(handle(part(5, sizes, 0)), 0);
    EXPECT_EQ(handle(part(5, sizes, 1)), 0);
    EXPECT_TRUE(delivered.empty());
    EXPECT_EQ(handle(part(5, sizes, 2)), 0);
    ASSERT_EQ(delivered.size(), 1u);
    const auto& f = delivered[0];
    EXPECT_EQ(f.timestamp, 5000u);
    EXPECT_EQ(f.expected, 150);
    EXPECT_EQ(f.received, 150);
    EXPECT_EQ(f.position_id, 7);
    EXPECT_EQ(f.mode, 1);
    expectPoints(f, {{0, 60}, {60, 60}, {120, 30}});
    EXPECT_TRUE(sinks.all().empty());
    // The slot is free again: all zero bytes.
    const auto& slot = contexts[0].point_clouds_being_received;
    // The reference binds to the whole array, so sizeof covers all of its entries and not just the
    // one used.
    const auto* bytes = reinterpret_cast<const uint8_t*>(slot);
    EXPECT_TRUE(std::all_of(bytes, bytes + sizeof slot, [](uint8_t b) { return b == 0; }));
}

TEST_F(Receiver, OutOfOrderPartsAreStoredInArrivalOrder)
{
    const std::vector<uint16_t> sizes{60, 60, 30};
    // Part 2 arrives first, so its timestamp 5002 is kept. The header carries no point offset, so
    // the points can't be put back in sending order.
    for (size_t p : {2u, 0u, 1u})
        EXPECT_EQ(handle(part(5, sizes, p)), 0);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].timestamp, 5002u);
    expectPoints(delivered[0], {{120, 30}, {0, 60}, {60, 60}});
}

// Two frames can be open at once; completing frame 5 leaves the newer frame 6 collecting.
TEST_F(Receiver, InterleavedFramesAreEachDeliveredComplete)
{
    const std::vector<uint16_t> sizes{10, 20};
    EXPECT_EQ(handle(part(5, sizes, 0)), 0);
    EXPECT_EQ(handle(part(6, sizes, 0)), 0);
    EXPECT_EQ(handle(part(5, sizes, 1)), 0);
    EXPECT_EQ(handle(part(6, sizes, 1)), 0);
    EXPECT_EQ(deliveredFrames(), (std::vector<uint32_t>{5, 6}));
    for (const auto& f : delivered)
        EXPECT_EQ(f.received, 30);
}

// Frame 6 is complete while frame 5 has 10 of 30 points. Frame 5 is delivered first as it stands,
// which keeps deliveries in ascending frame order.
TEST_F(Receiver, NewerFrameCompletingFirstPushesOutTheOlderIncomplete)
{
    const std::vector<uint16_t> sizes{10, 20};
    EXPECT_EQ(handle(part(5, sizes, 0)), 0);
    EXPECT_EQ(handle(part(6, sizes, 0)), 0);
    EXPECT_EQ(handle(part(6, sizes, 1)), 0);
    ASSERT_EQ(deliveredFrames(), (std::vector<uint32_t>{5, 6}));
    EXPECT_EQ(delivered[0].received, 10);
    EXPECT_EQ(delivered[0].expected, 30);
    expectPoints(delivered[0], {{0, 10}});
    EXPECT_EQ(delivered[1].received, 30);
}

TEST_F(Receiver, ThirdFrameDisplacesTheOldestAndOlderFramesAreDropped)
{
    const std::vector<uint16_t> sizes{10, 20};
    EXPECT_EQ(handle(part(5, sizes, 0)), 0);
    EXPECT_EQ(handle(part(6, sizes, 0)), 0);
    // Two frames are already open, so frame 7 forces out frame 5 with its 10 points.
    EXPECT_EQ(handle(part(7, sizes, 0)), 0);
    ASSERT_EQ(deliveredFrames(), (std::vector<uint32_t>{5}));
    EXPECT_EQ(delivered[0].received, 10);
    // Older than both open frames 6 and 7, so it is refused without disturbing them.
    EXPECT_EQ(handle(part(4, sizes, 0)), ERANGE);
    // Completes frame 7, which first pushes out the incomplete frame 6.
    EXPECT_EQ(handle(part(7, sizes, 1)), 0);
    EXPECT_EQ(deliveredFrames(), (std::vector<uint32_t>{5, 6, 7}));
    EXPECT_EQ(delivered[1].received, 10);
    EXPECT_EQ(delivered[2].received, 30);
}

TEST_F(Receiver, FrameBetweenTwoInProgressDisplacesTheLower)
{
    const std::vector<uint16_t> sizes{10, 20};
    EXPECT_EQ(handle(part(5, sizes, 0)), 0);
    EXPECT_EQ(handle(part(9, sizes, 0)), 0);
    // Frame 7 is newer than the lower open frame 5, so it takes that place, and frame 9 stays
    // open.
    EXPECT_EQ(handle(part(7, sizes, 0)), 0);
    EXPECT_EQ(deliveredFrames(), (std::vector<uint32_t>{5}));
}

TEST_F(Receiver, SenderRestartingAtZeroIsDroppedUntilItPassesAnOpenFrame)
{
    const std::vector<uint16_t> sizes{10, 20};
    EXPECT_EQ(handle(part(100, sizes, 0)), 0);
    EXPECT_EQ(handle(part(101, sizes, 0)), 0);
    // Index 0 is below both open frames and is treated as an old frame here, not as a wrapped
    // counter; contrast the overflow test below.
    EXPECT_EQ(handle(part(0, sizes, 0)), ERANGE);
    EXPECT_EQ(handle(part(99, sizes, 0)), ERANGE);
    EXPECT_TRUE(delivered.empty());
    EXPECT_EQ(handle(part(100, sizes, 1)), 0);
    EXPECT_EQ(deliveredFrames(), (std::vector<uint32_t>{100}));
}

TEST_F(Receiver, FrameIndexOverflowDropsBothSlotsWithoutDelivery)
{
    const std::vector<uint16_t> sizes{10, 20};
    EXPECT_EQ(handle(part(0xFFFFFFF0u, sizes, 0)), 0);
    EXPECT_EQ(handle(part(0xFFFFFFF1u, sizes, 0)), 0);
    // A fall from close to the 32-bit maximum to 3 counts as a wrap. Both partial frames are
    // discarded without a callback, and this packet then opens frame 3 on the same radar's
    // context.
    EXPECT_EQ(handle(part(3, sizes, 0)), 0);
    EXPECT_EQ(
        sinks.all(),
        (std::vector<SinkCapture::Message>{{"warning",
                                            "kelvaro_get_point_cloud_being_received: frame indices overflow detected - "
                                            "resetting API state"}}));
    EXPECT_TRUE(delivered.empty());
    EXPECT_EQ(contexts[0].latest_frame_index, 3u);
    EXPECT_EQ(contexts[0].radar_position_id, 7);
    EXPECT_EQ(handle(part(3, sizes, 1)), 0);
    ASSERT_EQ(deliveredFrames(), (std::vector<uint32_t>{3}));
    EXPECT_EQ(delivered[0].received, 30);
}

TEST_F(Receiver, AnotherRadarsLowFrameIndexIsNoOverflow)
{
    const std::vector<uint16_t> sizes{10, 20};
    EXPECT_EQ(handle(part(0xFFFFFFF0u, sizes, 0)), 0);
    // Position 9 does not match the context's position 7, so the packet is refused before its low
    // index can reset anything; frame 0xFFFFFFF0 can still be completed.
    EXPECT_EQ(handle(part(3, sizes, 0, 9)), ERANGE);
    EXPECT_TRUE(sinks.all().empty());
    EXPECT_EQ(contexts[0].radar_position_id, 7);
    EXPECT_EQ(handle(part(0xFFFFFFF0u, sizes, 1)), 0);
    ASSERT_EQ(deliveredFrames(), (std::vector<uint32_t>{0xFFFFFFF0u}));
    EXPECT_EQ(delivered[0].received, 30);
}

TEST_F(Receiver, TooManyPointsStoresNothing)
{
    DatagramSpec s;
    s.frame_index = 2;
    s.points_expected = 10;
    s.points_in_packet = 8;
    EXPECT_EQ(handle(buildDatagram(s)), 0);
    // 8 + 3 exceeds the 10 expected, so the whole packet is refused instead of being stored in
    // part.
    s.points_in_packet = 3;
    EXPECT_EQ(handle(buildDatagram(s)), EPROTO);
    EXPECT_EQ(sinks.all(),
              (std::vector<SinkCapture::Message>{
                  {"error", "kelvaro_handle_radar_point_cloud_packet_checked: Too many points received"}}));
    // The first frame of a fresh context sits in entry 1. Its count is still 8, so the next 2
    // points complete it.
    EXPECT_EQ(contexts[0].point_clouds_being_received[1].num_points_received, 8);
    s.points_in_packet = 2;
    EXPECT_EQ(handle(buildDatagram(s)), 0);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].received, 10);
}

TEST_F(Receiver, MismatchedHeadersWarnAndKeepTheOpeningValues)
{
    DatagramSpec s;
    s.points_expected = 4;
    s.points_in_packet = 2;
    EXPECT_EQ(handle(buildDatagram(s)), 0);
    // Contradicts the first packet. The frame still completes at 2 + 2 = 4 points, because the
    // count that opened it applies.
    s.points_expected = 5;
    s.mode = 3;
    EXPECT_EQ(handle(buildDatagram(s)), 0);
    const std::string op = "kelvaro_get_point_cloud_being_received: ";
    EXPECT_EQ(sinks.all(),
              (std::vector<SinkCapture::Message>{
                  {"warning", op + "num_points_expected mismatch across different packets of the same frame"},
                  {"warning", op + "radar_mode mismatch across different packets of the same frame"}}));
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].expected, 4);
    EXPECT_EQ(delivered[0].mode, 1);
}

TEST_F(Receiver, VersionOnePointsHaveNanGroundVelocity)
{
    EXPECT_EQ(handle(part(1, {3}, 0, 7, 1)), 0);
    ASSERT_EQ(delivered.size(), 1u);
    ASSERT_EQ(delivered[0].points.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(delivered[0].points[i].snr, pointValue(1000, i, 4));
        // A NaN compares unequal even to itself, so the bit pattern is compared; 0x7FC00000 is a
        // quiet NaN.
        uint32_t bits;
        std::memcpy(&bits, &delivered[0].points[i].ground_velocity, 4);
        EXPECT_EQ(bits, 0x7FC00000u);
    }
}

TEST_F(Receiver, VersionZeroPointsAreRefused)
{
    // The packet check accepts version 0, so the refusal comes later, when the points would be
    // stored.
    EXPECT_EQ(handle(part(1, {3}, 0, 7, 0)), EPROTO);
    EXPECT_EQ(sinks.all(),
              (std::vector<SinkCapture::Message>{
                  {"error", "kelvaro_handle_radar_point_cloud_packet_checked: invalid protocol version"}}));
    EXPECT_TRUE(delivered.empty());
}

TEST_F(Receiver, NoPointsExpectedIsNotForUs)
{
    // The defaults describe a well-formed header with zero points expected and zero contained.
    DatagramSpec s;
    EXPECT_EQ(handle(buildDatagram(s)), ERANGE);
    EXPECT_TRUE(delivered.empty());
}

TEST_F(Receiver, SingleContextServesOneRadarOnly)
{
    EXPECT_EQ(handle(part(1, {5}, 0, 1)), 0);
    // Same frame index as the first packet but another position, so the refusal can be due to the
    // radar alone.
    auto other = part(1, {5}, 0, 2);
    EXPECT_EQ(kelvaro_handle_radar_point_cloud_packet(&contexts[0], other.data(), other.size()), ERANGE);
    EXPECT_EQ(kelvaro_handle_possible_radar_point_cloud_packet(&contexts[0], other.data(), other.size()), ERANGE);
    // With an array of one context, the multi entry point gives the same ERANGE as the
    // single-context functions.
    EXPECT_EQ(handle(other), ERANGE);
    EXPECT_EQ(deliveredFrames(), (std::vector<uint32_t>{1}));
}

TEST_F(Receiver, ContextsAreAssignedPerRadarUntilNoneIsLeft)
{
    init(2);
    EXPECT_EQ(handle(part(1, {5}, 0, 1)), 0);
    EXPECT_EQ(handle(part(1, {5}, 0, 2)), 0);
    EXPECT_EQ(contexts[0].radar_position_id, 1);
    EXPECT_EQ(contexts[1].radar_position_id, 2);
    ASSERT_EQ(delivered.size(), 2u);
    // The callback receives the context that collected the frame, so one callback can serve
    // several radars.
    EXPECT_EQ(delivered[1].context, &contexts[1]);
    EXPECT_EQ(delivered[1].position_id, 2);

    // Both contexts belong to other radars, so a third gets EBUSY and an error message.
    EXPECT_EQ(handle(part(1, {5}, 0, 3)), EBUSY);
    EXPECT_EQ(sinks.all(), (std::vector<SinkCapture::Message>{
                               {"error",
                                "kelvaro_get_radar_point_cloud_api_context_by_position_id: Out of available "
                                "contexts"}}));
}

TEST_F(Receiver, NoContextsAtAll)
{
    auto d = part(1, {5}, 0, 1);
    // The array pointer is valid but the count is zero, so no context can be found or assigned.
    EXPECT_EQ(kelvaro_handle_possible_radar_point_cloud_packet_multi(contexts.get(), 0, d.data(), d.size()), EBUSY);
    EXPECT_EQ(kelvaro_handle_radar_point_cloud_packet_multi(contexts.get(), 0, d.data(), d.size()), EBUSY);
}

TEST_F(Receiver, ForeignDatagramsArePassedOverSilently)
{
    DatagramSpec request;
    request.packet_type = 2;
    // In turn: type 0, a point-cloud type without room for a version, a mode-change request, and
    // type 0xFFFF. The packet check would report such data as errors, whereas these entry points
    // return ERANGE quietly so that other traffic can share the socket.
    const std::vector<std::vector<uint8_t>> foreign{
        std::vector<uint8_t>(10, 0),
        {0x00, 0x01},
        buildDatagram(request),
        std::vector<uint8_t>(24, 0xFF),
    };
    for (const auto& d : foreign) {
        EXPECT_EQ(kelvaro_handle_possible_radar_point_cloud_packet(&contexts[0], d.data(), d.size()), ERANGE);
        EXPECT_EQ(handle(d), ERANGE);
    }
    EXPECT_TRUE(sinks.all().empty());
    // 0xFFFF marks an unassigned context; foreign data must not claim it.
    EXPECT_EQ(contexts[0].radar_position_id, 0xFFFF);
}

TEST_F(Receiver, PossibleEntryPointsReportNewerVersionsAndMalformedPointClouds)
{
    DatagramSpec s;
    // The type does mark a point cloud, so a version that is too new is reported as an error and
    // not passed over.
    s.version = 3;
    auto newer = buildDatagram(s);
    EXPECT_EQ(handle(newer), EPROTO);
    auto truncated = part(1, {5}, 0);
    // Five points need 24 + 5 * 24 = 144 bytes; 143 remain.
    truncated.pop_back();
    EXPECT_EQ(handle(truncated), EPROTO);
    EXPECT_EQ(sinks.all(),
              (std::vector<SinkCapture::Message>{
                  {"error", "kelvaro_handle_possible_radar_point_cloud_packet: Incompatible protocol version"},
                  {"error", "kelvaro_check_radar_point_cloud_packet: incorrect packet_size"}}));
}

TEST(ContextAssignment, Rules)
{
    std::unique_ptr<kelvaro_radar_point_cloud_api_context> context(new kelvaro_radar_point_cloud_api_context);
    kelvaro_init_radar_point_cloud_api_context(nullptr, nullptr, context.get());
    SinkCapture sinks;
    // 0xFFFF stands for no radar, so it can't be assigned, and the context stays free for the next
    // call.
    EXPECT_EQ(kelvaro_radar_point_cloud_api_context_assign(context.get(), 0xFFFF), EINVAL);
    EXPECT_EQ(context->radar_position_id, 0xFFFF);
    EXPECT_EQ(kelvaro_radar_point_cloud_api_context_assign(context.get(), 4), 0);
    // Repeating the same position succeeds without a message; a different one is refused and
    // leaves position 4 in place.
    EXPECT_EQ(kelvaro_radar_point_cloud_api_context_assign(context.get(), 4), 0);
    EXPECT_EQ(kelvaro_radar_point_cloud_api_context_assign(context.get(), 5), EPERM);
    EXPECT_EQ(context->radar_position_id, 4);
    EXPECT_EQ(sinks.all(), (std::vector<SinkCapture::Message>{
                               {"error",
                                "kelvaro_radar_point_cloud_api_context_assign: can't assign to "
                                "kelvaro_radar_position_unknown"},
                               {"error", "kelvaro_radar_point_cloud_api_context_assign: already assigned"}}));
}

}  // namespace
