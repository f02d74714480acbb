/* The public headers must compile as C and the library must link into a C program. */
#include <stdio.h>
#include <string.h>

#include "kelvaro_radar_api_core/kelvaro_radar_api_core.h"

/* Static storage keeps this multi-megabyte object off the stack. */
static kelvaro_radar_point_cloud_api_context context;
static unsigned delivered_points;

static void on_cloud(const kelvaro_radar_point_cloud* cloud, kelvaro_radar_point_cloud_api_context* ctx)
{
    (void)ctx;
    /* Adds up across calls, so a frame delivered twice would give 4 instead of 2 and fail the
       check in main. */
    delivered_points += cloud->num_points_received;
}

int main(void)
{
    /* A 24-byte header plus two points of 24 bytes, 72 bytes in all; the size must match the point
       count in the header exactly. */
    unsigned char datagram[24 + 2 * 24];
    memset(datagram, 0, sizeof datagram);
    kelvaro_radar_point_cloud_packet_header* header = (kelvaro_radar_point_cloud_packet_header*)datagram;
    kelvaro_set_protocol_field_uint16_t(header->packet_type, kelvaro_packet_type_radar_point_cloud);
    kelvaro_set_protocol_field_uint16_t(header->protocol_version, KELVARO__RADAR_POINT_CLOUD_PROTOCOL_VERSION);
    kelvaro_set_protocol_field_uint32_t(header->frame_index, 1);
    kelvaro_set_protocol_field_uint16_t(header->radar_position_id, 3);
    /* The expected count equals the count in this packet, so one datagram completes the frame and
       on_cloud runs before the handling call returns. */
    kelvaro_set_protocol_field_uint16_t(header->num_points_expected, 2);
    kelvaro_set_protocol_field_uint16_t(header->num_points_in_packet, 2);
    kelvaro_set_protocol_field_uint16_t(header->radar_mode, kelvaro_radar_mode_long_range);

    kelvaro_init_radar_point_cloud_api_context(on_cloud, NULL, &context);
    int result = kelvaro_handle_possible_radar_point_cloud_packet_multi(&context, 1, datagram, sizeof datagram);
    /* The header must also be 24 bytes when compiled as C, because the points start at that
       offset. */
    if (result != 0 || delivered_points != 2 || sizeof(kelvaro_radar_point_cloud_packet_header) != 24) {
        fprintf(stderr, "result %d, delivered %u\n", result, delivered_points);
        return 1;
    }
    return 0;
}
