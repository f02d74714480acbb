// The publisher's datagrams as a consumer on the same private network receives them.

#include "publisher/point_cloud_publisher.h"
#include "support/datagram_socket.h"
#include "support/private_network_fixture.h"

#include <kelvaro_radar_api_core/point_cloud_packet.h>
#include <kelvaro_radar_api_core/protocol_fields.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// The header fields as plain integers, so that expectations need not go through the protocol
// accessors.
struct Header {
    uint16_t packet_type, protocol_version;
    uint32_t frame_index;
    uint64_t timestamp;
    uint16_t position_id, expected, in_packet, mode;
};

// Overlays the packed header on the received bytes and decodes it field by field. The datagram
// must hold at least a whole header, since no length is checked here.
Header readHeader(const std::vector<uint8_t>& d)
{
    const auto* h = reinterpret_cast<const kelvaro_radar_point_cloud_packet_header*>(d.data());
    return {kelvaro_get_protocol_field_uint16_t(h->packet_type),
            kelvaro_get_protocol_field_uint16_t(h->protocol_version),
            kelvaro_get_protocol_field_uint32_t(h->frame_index),
            kelvaro_get_protocol_field_uint64_t(h->timestamp),
            kelvaro_get_protocol_field_uint16_t(h->radar_position_id),
            kelvaro_get_protocol_field_uint16_t(h->num_points_expected),
            kelvaro_get_protocol_field_uint16_t(h->num_points_in_packet),
            kelvaro_get_protocol_field_uint16_t(h->radar_mode)};
}

// Points follow the 24-byte header, each made of six 4-byte floats. Field 3 of point 1 is
// therefore at 24 + 24 + 12 = byte 60.
float pointField(const std::vector<uint8_t>& d, std::size_t point, std::size_t field)
{
    return kelvaro_get_protocol_field_float(d.data() + 24 + 24 * point + 4 * field);
}

// Point k lies k + 1 metres straight ahead and moves at k m/s.
std::vector<polar_point_t> pointsAhead(std::size_t count)
{
    std::vector<polar_point_t> points(count);
    for (std::size_t k = 0; k < count; ++k) {
        // The ground velocity is NaN, so the test can tell that it reaches the wire as NaN and not
        // as 0.
        points[k] = {static_cast<float>(k + 1), 0.0f, 0.0f, static_cast<float>(k), 12.5f, std::nanf(""), 0};
    }
    return points;
}

// Opens a receiving socket inside the private network before each test, so that it is listening
// before anything is published.
class PublisherTest : public PrivateNetworkTest {
protected:
    void SetUp() override
    {
        PrivateNetworkTest::SetUp();
        // A skip in the base class only returns from its own SetUp, so it must be asked for here
        // before a socket is opened.
        if (IsSkipped()) {
            return;
        }
        receiver = std::make_unique<DatagramSocket>();
        ASSERT_TRUE(receiver->ok());
    }

    // Collects datagrams in order of arrival until a receive comes back empty. With nothing
    // published the result is an empty vector.
    std::vector<std::vector<uint8_t>> receiveAll()
    {
        std::vector<std::vector<uint8_t>> datagrams;
        for (auto d = receiver->receive(300); !d.empty(); d = receiver->receive(300)) {
            datagrams.push_back(d);
        }
        return datagrams;
    }

    std::unique_ptr<DatagramSocket> receiver;
    // The nanosecond part is not a round number, so any rounding of the time on its way into the
    // header would show.
    const std::chrono::system_clock::time_point frame_time{std::chrono::nanoseconds(1600000000123456789LL)};
};

TEST_F(PublisherTest, SplitsFramesIntoDatagramsOfSixtyPointsEachWithTheWholeHeader)
{
    struct Case {
        uint16_t count;
        std::vector<uint16_t> per_datagram;
    };
    // A frame without points sends no datagram at all, 60 points fill exactly one, and the 61st
    // opens a second. 150 points go out as 60, 60 and 30.
    const Case cases[] = {{0, {}}, {1, {1}}, {60, {60}}, {61, {60, 1}}, {150, {60, 60, 30}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        const auto points = pointsAhead(c.count + 1u);  // never empty: a null pointer is refused
        // The position id is wider than its 16-bit header field: of 0x10005 the low half, 5, is
        // expected in the datagram.
        ASSERT_EQ(publishPointCloud(points.data(), c.count, 0x10005, 42, frame_time), 0);
        const auto datagrams = receiveAll();
        ASSERT_EQ(datagrams.size(), c.per_datagram.size());
        // Index within the frame of the datagram's first point. For 61 points the second datagram
        // starts at 60, so its only point must have range 61 and velocity 60.
        std::size_t first = 0;
        for (std::size_t i = 0; i < datagrams.size(); ++i) {
            const auto& d = datagrams[i];
            const Header h = readHeader(d);
            // A full datagram is 24 + 24 * 60 = 1464 bytes.
            EXPECT_EQ(d.size(), 24u + 24u * c.per_datagram[i]);
            EXPECT_EQ(kelvaro_check_radar_point_cloud_packet(d.data(), d.size()), 0);
            EXPECT_EQ(h.packet_type, 1);
            EXPECT_EQ(h.protocol_version, 2);
            EXPECT_EQ(h.frame_index, 42u);
            EXPECT_EQ(h.timestamp, 1600000000123456789ULL);
            EXPECT_EQ(h.position_id, 5);
            // The total of the whole frame is repeated in every datagram, while the next field
            // counts only the points in this one.
            EXPECT_EQ(h.expected, c.count);
            EXPECT_EQ(h.in_packet, c.per_datagram[i]);
            EXPECT_EQ(h.mode, 0xFFFF);
            for (std::size_t j = 0; j < h.in_packet; ++j) {
                const std::size_t k = first + j;
                EXPECT_FLOAT_EQ(pointField(d, j, 0), static_cast<float>(k + 1));
                EXPECT_FLOAT_EQ(pointField(d, j, 3), static_cast<float>(k));
                EXPECT_FLOAT_EQ(pointField(d, j, 4), 12.5f);
                EXPECT_TRUE(std::isnan(pointField(d, j, 5)));
            }
            first += h.in_packet;
        }
    }
}

TEST_F(PublisherTest, NullPointsSendNothing)
{
    // The count of 5 is there to show that the null pointer alone causes the refusal.
    EXPECT_EQ(publishPointCloud(nullptr, 5, 0, 0, frame_time), -1);
    EXPECT_TRUE(receiveAll().empty());
}

}  // namespace
