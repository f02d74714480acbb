#ifndef KELVARO_RADAR_API_CORE_POINT_CLOUD_PACKET_H
#define KELVARO_RADAR_API_CORE_POINT_CLOUD_PACKET_H

/* The point-cloud datagram: 24-byte header, then points; every field big-endian.
 * The constants are shared with the mode-change datagrams and need no linking. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    kelvaro_packet_type_radar_point_cloud = 1,
    kelvaro_packet_type_set_radar_mode = 2,
    kelvaro_packet_type_set_radar_mode_acknowledgement = 3
};

typedef uint16_t kelvaro_radar_mode;
enum {
    kelvaro_radar_mode_short_range = 0,
    kelvaro_radar_mode_medium_range = 1,
    kelvaro_radar_mode_long_range = 2,
    kelvaro_radar_mode_ultra_long_range = 3,
    kelvaro_radar_mode_unknown = 0xFFFF
};

enum { kelvaro_radar_position_unknown = 0xFFFF };

#define KELVARO__RADAR_POINT_CLOUD_PROTOCOL_VERSION 2
#define KELVARO__MAX_RADAR_POINTS_PER_UDP_PACKET 60
#define KELVARO__MAX_RADAR_POINTS_PER_UDP_PACKET_V1 73
#define KELVARO__RADAR_POINT_CLOUD_UDP_PORT 7769

/* Wire layout. Fields are byte arrays so a header may sit at any address of a receive buffer;
 * read and write them with the protocol field helpers. */
typedef struct kelvaro_radar_point_cloud_packet_header {
    uint8_t packet_type[2];
    uint8_t protocol_version[2];
    uint8_t frame_index[4];
    uint8_t timestamp[8];
    uint8_t radar_position_id[2];
    uint8_t num_points_expected[2];
    uint8_t num_points_in_packet[2];
    uint8_t radar_mode[2];
} kelvaro_radar_point_cloud_packet_header;

#define KELVARO__RADAR_POINT_CLOUD_HEADER_SIZE 24
/* Bytes of one point on the wire: six floats in version 2 (and 0), five in version 1. */
#define KELVARO__RADAR_POINT_SIZE 24
#define KELVARO__RADAR_POINT_SIZE_V1 20

/* A point in host order; on the wire its floats are big-endian in this order. */
typedef struct kelvaro_radar_point {
    float x;
    float y;
    float z;
    float velocity;
    float snr;
    float ground_velocity;
} kelvaro_radar_point;

/* Bytes a datagram with this header must have; 0 when it carries more points than its version allows. */
size_t kelvaro_radar_point_cloud_packet_size(const kelvaro_radar_point_cloud_packet_header* header);

/* 0 when the bytes form a valid point-cloud datagram, EPROTO (71) otherwise. Writes nothing. */
int kelvaro_check_radar_point_cloud_packet(const void* packet, size_t packet_size);

#ifdef __cplusplus
}
#endif

#endif
