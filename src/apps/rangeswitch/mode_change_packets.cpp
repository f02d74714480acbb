/*
 * Converts between the byte-array datagrams and host-order values. A received packet is first
 * tested by its type, then read into a ModeChangeRequest, and that request later supplies the
 * echoed fields of the acknowledgement.
 */
#include "rangeswitch/mode_change_packets.h"

#include <kelvaro_radar_api_core/point_cloud_packet.h>
#include <kelvaro_radar_api_core/protocol_fields.h>

// Tests the type alone. A request with a wrong protocol version still passes, so that it can be
// answered with set_radar_mode_bad_version.
bool isModeChangeRequest(const kelvaro_set_radar_mode_packet& packet)
{
    return kelvaro_get_protocol_field_uint16_t(packet.packet_type) == kelvaro_packet_type_set_radar_mode;
}

ModeChangeRequest readModeChangeRequest(const kelvaro_set_radar_mode_packet& packet)
{
    ModeChangeRequest request;
    request.protocol_version = kelvaro_get_protocol_field_uint16_t(packet.protocol_version);
    request.echo_value = kelvaro_get_protocol_field_uint16_t(packet.echo_value);
    request.radar_mode = kelvaro_get_protocol_field_uint16_t(packet.radar_mode);
    return request;
}

kelvaro_set_radar_mode_acknowledgement_packet makeModeChangeAcknowledgement(const ModeChangeRequest& request,
                                                                            std::uint32_t error_code)
{
    // Starts uninitialised: the five calls below must fill all 12 bytes (2 + 2 + 2 + 2 + 4), or
    // stray stack bytes would be sent.
    kelvaro_set_radar_mode_acknowledgement_packet ack;
    kelvaro_set_protocol_field_uint16_t(ack.packet_type, kelvaro_packet_type_set_radar_mode_acknowledgement);
    kelvaro_set_protocol_field_uint16_t(ack.protocol_version, set_radar_mode_protocol_version);
    kelvaro_set_protocol_field_uint16_t(ack.echo_value, request.echo_value);
    kelvaro_set_protocol_field_uint16_t(ack.radar_mode, request.radar_mode);
    kelvaro_set_protocol_field_uint32_t(ack.error_code, error_code);
    return ack;
}
