/*
 * Composes complete point-cloud datagrams in memory from a plain description of the header. The
 * builder writes the header fields at fixed offsets and then fills the points with values computed
 * from their position, so a test can recompute what any stored point must contain. Nothing is
 * validated, which lets tests describe packets that a receiver has to refuse.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "kelvaro_radar_api_core/point_cloud_packet.h"
#include "kelvaro_radar_api_core/protocol_fields.h"

// Builds point-cloud datagrams byte by byte, independently of any sender code.
struct DatagramSpec {
    uint16_t packet_type = 1;
    uint16_t version = 2;
    uint32_t frame_index = 1;
    uint64_t timestamp = 1000;
    uint16_t position_id = 7;
    // Set separately from points_in_packet, so a frame can be split over several datagrams or
    // given contradictory counts.
    uint16_t points_expected = 0;
    uint16_t points_in_packet = 0;
    uint16_t mode = 1;
    float first_value = 0.0f;  // point i carries first_value + i, +0.1, +0.2 ... per field
};

// Field f of point i as buildDatagram writes it.
inline float pointValue(float first, size_t i, size_t f)
{
    // Steps of 0.125 are exact in binary floating point, so small values compare equal without a
    // tolerance: first 1000, point 2, field 4 gives 1002.5.
    return first + static_cast<float>(i) + 0.125f * static_cast<float>(f);
}

inline std::vector<uint8_t> buildDatagram(const DatagramSpec& s)
{
    // Version 1 has five floats per point; every other version number, including 0 and 3, gets
    // six.
    const size_t stride = s.version == 1 ? 20 : 24;
    std::vector<uint8_t> d(24 + stride * s.points_in_packet);
    kelvaro_set_protocol_field_uint16_t(&d[0], s.packet_type);
    kelvaro_set_protocol_field_uint16_t(&d[2], s.version);
    kelvaro_set_protocol_field_uint32_t(&d[4], s.frame_index);
    kelvaro_set_protocol_field_uint64_t(&d[8], s.timestamp);
    kelvaro_set_protocol_field_uint16_t(&d[16], s.position_id);
    kelvaro_set_protocol_field_uint16_t(&d[18], s.points_expected);
    kelvaro_set_protocol_field_uint16_t(&d[20], s.points_in_packet);
    kelvaro_set_protocol_field_uint16_t(&d[22], s.mode);
    for (size_t i = 0; i < s.points_in_packet; ++i)
        for (size_t f = 0; f < stride / 4; ++f)
            kelvaro_set_protocol_field_float(&d[24 + i * stride + f * 4], pointValue(s.first_value, i, f));
    return d;
}
