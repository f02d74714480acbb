#ifndef KELVARO_RADAR_API_CORE_POINT_CLOUD_RECEIVER_H
#define KELVARO_RADAR_API_CORE_POINT_CLOUD_RECEIVER_H

/* Reassembly of point-cloud frames from datagrams into caller-owned contexts, one per radar.
 * Results are errno values: 0, EPERM (1) already assigned, EBUSY (16) no free context,
 * EINVAL (22), ERANGE (34) not for this receiver or dropped, EPROTO (71) malformed. */

#include <stddef.h>
#include <stdint.h>

#include "kelvaro_radar_api_core/point_cloud_packet.h"

#ifdef __cplusplus
extern "C" {
#endif

#define KELVARO__MAX_RADAR_POINTS_PER_FRAME 65535

/* One frame being received or delivered. A free slot is all zero bytes. */
typedef struct kelvaro_radar_point_cloud {
    uint32_t frame_index;
    uint64_t timestamp;
    uint16_t radar_position_id;
    uint16_t num_points_expected; /* 0: the slot is free */
    uint16_t num_points_received;
    kelvaro_radar_mode radar_mode;
    kelvaro_radar_point radar_points[KELVARO__MAX_RADAR_POINTS_PER_FRAME];
} kelvaro_radar_point_cloud;

struct kelvaro_radar_point_cloud_api_context;

/* The cloud is valid only during the call: its slot is cleared when the callback returns. */
typedef void (*kelvaro_radar_point_cloud_callback)(const kelvaro_radar_point_cloud* cloud,
                                                   struct kelvaro_radar_point_cloud_api_context* context);

/* About 3 MiB: allocate contexts statically or on the heap. */
typedef struct kelvaro_radar_point_cloud_api_context {
    kelvaro_radar_point_cloud_callback callback;
    void* user_data;
    uint16_t radar_position_id; /* kelvaro_radar_position_unknown while unassigned */
    uint32_t latest_frame_index;
    kelvaro_radar_point_cloud point_clouds_being_received[2];
} kelvaro_radar_point_cloud_api_context;

void kelvaro_init_radar_point_cloud_api_context(kelvaro_radar_point_cloud_callback callback, void* user_data,
                                                kelvaro_radar_point_cloud_api_context* context);
void kelvaro_init_radar_point_cloud_api_contexts(kelvaro_radar_point_cloud_callback callback, void* user_data,
                                                 kelvaro_radar_point_cloud_api_context* contexts, size_t count);

int kelvaro_radar_point_cloud_api_context_assign(kelvaro_radar_point_cloud_api_context* context,
                                                 uint16_t radar_position_id);

/* The context serving the datagram's radar, else the first unassigned one, else null. Does not assign. */
kelvaro_radar_point_cloud_api_context* kelvaro_get_radar_point_cloud_api_context_by_position_id(
    kelvaro_radar_point_cloud_api_context* contexts, size_t count, const void* packet);

kelvaro_radar_point_cloud* kelvaro_get_point_cloud_being_received(kelvaro_radar_point_cloud_api_context* context,
                                                                  const void* packet);

/* Delivers the slot's frame (after an older frame in the other slot) and frees the slot. */
void kelvaro_publish_radar_point_cloud(kelvaro_radar_point_cloud_api_context* context,
                                       kelvaro_radar_point_cloud* cloud);

/* The datagram must already have passed kelvaro_check_radar_point_cloud_packet. */
int kelvaro_handle_radar_point_cloud_packet_checked(kelvaro_radar_point_cloud_api_context* context, const void* packet);
int kelvaro_handle_radar_point_cloud_packet(kelvaro_radar_point_cloud_api_context* context, const void* packet,
                                            size_t packet_size);
int kelvaro_handle_radar_point_cloud_packet_multi(kelvaro_radar_point_cloud_api_context* contexts, size_t count,
                                                  const void* packet, size_t packet_size);

/* Entry points for any datagram taken from a socket: other traffic is passed over silently. */
int kelvaro_handle_possible_radar_point_cloud_packet(kelvaro_radar_point_cloud_api_context* context, const void* packet,
                                                     size_t packet_size);
int kelvaro_handle_possible_radar_point_cloud_packet_multi(kelvaro_radar_point_cloud_api_context* contexts,
                                                           size_t count, const void* packet, size_t packet_size);

#ifdef __cplusplus
}
#endif

#endif
