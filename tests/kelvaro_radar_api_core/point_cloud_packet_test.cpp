/*
 * Checks how the library derives a packet's size from its header and how it validates a received
 * datagram. Both tests are tables: each row is built into bytes, passed to the library, and
 * compared on the return value and on the exact list of warnings and errors captured meanwhile.
 * The two are linked, because validation relies on the computed size, so a size warning can come
 * before a validation error.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "datagram_builder.h"
#include "kelvaro_radar_api_core/point_cloud_packet.h"
#include "sink_capture.h"

namespace {

using Messages = std::vector<SinkCapture::Message>;

const std::string kTooManyV1 =
    "kelvaro_radar_point_cloud_packet_size: num_points_in_packet exceeds maximum allowed points for version 1 of "
    "the protocol!";
const std::string kTooMany =
    "kelvaro_radar_point_cloud_packet_size: num_points_in_packet exceeds KELVARO__MAX_RADAR_POINTS_PER_UDP_PACKET!";

// Builds the whole datagram, although the function under test receives just a pointer to its
// header.
size_t sizeFor(uint16_t version, uint16_t points)
{
    DatagramSpec s;
    s.version = version;
    s.points_in_packet = points;
    auto d = buildDatagram(s);
    return kelvaro_radar_point_cloud_packet_size(
        reinterpret_cast<const kelvaro_radar_point_cloud_packet_header*>(d.data()));
}

TEST(PacketSize, FollowsTheVersionLimits)
{
    // The size is 24 plus the points times their stride: 24 + 60 * 24 = 1464, and for version 1 24
    // + 73 * 20 = 1484. One point over the limit gives 0 and a warning. Versions 0 and 3 follow
    // the 60-point limit; the 73-point limit belongs to version 1.
    const struct {
        uint16_t version, points;
        size_t size;
        Messages messages;
    } cases[] = {
        {2, 0, 24, {}},
        {2, 1, 48, {}},
        {2, 60, 1464, {}},
        {2, 61, 0, {{"warning", kTooMany}}},
        {0, 60, 1464, {}},
        {0, 61, 0, {{"warning", kTooMany}}},
        {3, 60, 1464, {}},
        {1, 0, 24, {}},
        {1, 73, 24 + 20 * 73, {}},  // version 1 carries five floats per point
        {1, 74, 0, {{"warning", kTooManyV1}}},
        {2, 0xFFFF, 0, {{"warning", kTooMany}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << ", points " << c.points);
        // Created anew for each row, so the comparison covers the messages of that row alone.
        SinkCapture sinks;
        EXPECT_EQ(sizeFor(c.version, c.points), c.size);
        EXPECT_EQ(sinks.all(), c.messages);
    }
}

// One row of the validation table; messages are compared as a list, so their order matters as well
// as their text.
struct CheckCase {
    const char* name;
    std::vector<uint8_t> bytes;
    int result;
    Messages messages;
};

// Expected and contained points are equal, so the result describes a frame that fits in one
// datagram.
std::vector<uint8_t> datagram(uint16_t type, uint16_t version, uint16_t points, uint16_t position = 7)
{
    DatagramSpec s;
    s.packet_type = type;
    s.version = version;
    s.points_in_packet = points;
    s.points_expected = points;
    s.position_id = position;
    return buildDatagram(s);
}

// Cuts the datagram or pads it with zeros while the header keeps its point count, so length and
// header disagree.
std::vector<uint8_t> resized(std::vector<uint8_t> d, size_t size)
{
    d.resize(size, 0);
    return d;
}

Messages error(const std::string& what)
{
    return {{"error", "kelvaro_check_radar_point_cloud_packet: " + what}};
}

TEST(PacketCheck, StepsInOrderWithTheirMessages)
{
    // Rows that break several rules pin down which check comes first. Version 3 cut to 5 bytes
    // reports the version, so that check precedes the one for a full header. Two version-2 points
    // need 72 bytes, so 73 and 48 both fail; three version-1 points need 84, so 96 fails. With 61
    // points the computed size is 0, which matches no real length, hence a warning followed by an
    // error.
    const CheckCase cases[] = {
        {"empty header passes", datagram(1, 2, 0), 0, {}},
        {"60 points pass", datagram(1, 2, 60), 0, {}},
        {"version 0 passes", datagram(1, 0, 5), 0, {}},
        {"version 1 at 20 bytes a point passes", datagram(1, 1, 73), 0, {}},
        // Only two bytes: the type must not be read.
        {"3 bytes", {0x00, 0x02, 0x00}, EPROTO, error("insufficient packet_size")},
        {"10 bytes of a version-2 point cloud", resized(datagram(1, 2, 0), 10), EPROTO,
         error("insufficient packet_size")},
        {"mode-change request", datagram(2, 2, 0), EPROTO, error("unexpected packet_type")},
        {"mode-change acknowledgement", datagram(3, 2, 0), EPROTO, error("unexpected packet_type")},
        {"version 3 before its length", resized(datagram(1, 3, 0), 5), EPROTO, error("Incompatible protocol version")},
        {"one byte too long", resized(datagram(1, 2, 2), 73), EPROTO, error("incorrect packet_size")},
        {"one point short", resized(datagram(1, 2, 2), 48), EPROTO, error("incorrect packet_size")},
        {"version 1 at 24 bytes a point", resized(datagram(1, 1, 3), 96), EPROTO, error("incorrect packet_size")},
        {"61 points",
         datagram(1, 2, 61),
         EPROTO,
         {{"warning", kTooMany}, {"error", "kelvaro_check_radar_point_cloud_packet: incorrect packet_size"}}},
        {"74 version-1 points",
         datagram(1, 1, 74),
         EPROTO,
         {{"warning", kTooManyV1}, {"error", "kelvaro_check_radar_point_cloud_packet: incorrect packet_size"}}},
        {"unknown position", datagram(1, 2, 1, 0xFFFF), EPROTO,
         error("the value of radar_position_id can't be kelvaro_radar_position_unknown")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SinkCapture sinks;
        EXPECT_EQ(kelvaro_check_radar_point_cloud_packet(c.bytes.data(), c.bytes.size()), c.result);
        EXPECT_EQ(sinks.all(), c.messages);
    }
}

}  // namespace
