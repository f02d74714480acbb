/*
 * Works out how long a point cloud packet must be from its header and checks a received datagram
 * against that. The checks run from the cheapest fields to the full size, so no field is read
 * before the length test that covers it. A packet that passes can be decoded without further
 * length checks, which the receiver relies on.
 */
#include "kelvaro_radar_api_core/point_cloud_packet.h"

#include <errno.h>

#include "kelvaro_radar_api_core/diagnostics.h"
#include "kelvaro_radar_api_core/protocol_fields.h"

/* Returns 0 as the failure value when the point count is over the limit for the version. Versions
   other than 1 are measured with the current point size. */
size_t kelvaro_radar_point_cloud_packet_size(const kelvaro_radar_point_cloud_packet_header* header)
{
    uint16_t version = kelvaro_get_protocol_field_uint16_t(header->protocol_version);
    uint16_t n = kelvaro_get_protocol_field_uint16_t(header->num_points_in_packet);
    if (version == 1) {
        if (n > KELVARO__MAX_RADAR_POINTS_PER_UDP_PACKET_V1) {
            kelvaro_warning(
                "kelvaro_radar_point_cloud_packet_size: num_points_in_packet exceeds maximum "
                "allowed points for version 1 of the protocol!");
            return 0;
        }
        return KELVARO__RADAR_POINT_CLOUD_HEADER_SIZE + (size_t)n * KELVARO__RADAR_POINT_SIZE_V1;
    }
    if (n > KELVARO__MAX_RADAR_POINTS_PER_UDP_PACKET) {
        kelvaro_warning(
            "kelvaro_radar_point_cloud_packet_size: num_points_in_packet exceeds "
            "KELVARO__MAX_RADAR_POINTS_PER_UDP_PACKET!");
        return 0;
    }
    return KELVARO__RADAR_POINT_CLOUD_HEADER_SIZE + (size_t)n * KELVARO__RADAR_POINT_SIZE;
}

int kelvaro_check_radar_point_cloud_packet(const void* packet, size_t packet_size)
{
    const kelvaro_radar_point_cloud_packet_header* header = (const kelvaro_radar_point_cloud_packet_header*)packet;
    /* The type and version are read before the full header length is tested, so a packet of a
       newer version is reported as incompatible rather than as too short. */
    if (packet_size < 4) {
        kelvaro_error("kelvaro_check_radar_point_cloud_packet: insufficient packet_size");
        return EPROTO;
    }
    if (kelvaro_get_protocol_field_uint16_t(header->packet_type) != kelvaro_packet_type_radar_point_cloud) {
        kelvaro_error("kelvaro_check_radar_point_cloud_packet: unexpected packet_type");
        return EPROTO;
    }
    if (kelvaro_get_protocol_field_uint16_t(header->protocol_version) > KELVARO__RADAR_POINT_CLOUD_PROTOCOL_VERSION) {
        kelvaro_error("kelvaro_check_radar_point_cloud_packet: Incompatible protocol version");
        return EPROTO;
    }
    if (packet_size < KELVARO__RADAR_POINT_CLOUD_HEADER_SIZE) {
        kelvaro_error("kelvaro_check_radar_point_cloud_packet: insufficient packet_size");
        return EPROTO;
    }
    size_t expected_size = kelvaro_radar_point_cloud_packet_size(header);
    /* The length must match exactly: trailing bytes are refused just like missing ones. The 0 case
       has already been reported as a warning by the size function. */
    if (expected_size == 0 || expected_size != packet_size) {
        kelvaro_error("kelvaro_check_radar_point_cloud_packet: incorrect packet_size");
        return EPROTO;
    }
    if (kelvaro_get_protocol_field_uint16_t(header->radar_position_id) == kelvaro_radar_position_unknown) {
        kelvaro_error(
            "kelvaro_check_radar_point_cloud_packet: the value of radar_position_id can't be "
            "kelvaro_radar_position_unknown");
        return EPROTO;
    }
    return 0;
}
