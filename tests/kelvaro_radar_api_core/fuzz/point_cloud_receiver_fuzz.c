/* Feeds arbitrary datagrams to the socket-facing receive entry point over a small array of contexts.
 * Input: a sequence of datagrams, each preceded by its length as a big-endian u16. */
#include <stdint.h>
#include <stdlib.h>

#include "kelvaro_radar_api_core/kelvaro_radar_api_core.h"

#define CONTEXT_COUNT 2

static kelvaro_radar_point_cloud_api_context contexts[CONTEXT_COUNT];

static void quiet(const char* message)
{
    (void)message;
}

static void on_cloud(const kelvaro_radar_point_cloud* cloud, kelvaro_radar_point_cloud_api_context* context)
{
    if (cloud->num_points_expected == 0 || cloud->num_points_received > cloud->num_points_expected)
        abort();
    if (cloud->radar_position_id != context->radar_position_id)
        abort();
    volatile float sink = 0.0f;
    for (uint16_t i = 0; i < cloud->num_points_received; ++i)
        sink += cloud->radar_points[i].x;
    (void)sink;
}

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kelvaro_set_on_warning_callback(quiet);
    kelvaro_set_on_error_callback(quiet);
    kelvaro_init_radar_point_cloud_api_contexts(on_cloud, NULL, contexts, CONTEXT_COUNT);
    while (size >= 2) {
        size_t length = kelvaro_get_protocol_field_uint16_t(data);
        data += 2;
        size -= 2;
        if (length > size)
            length = size;
        /* Each datagram gets its own exact-size heap copy so that any over-read is caught. */
        uint8_t* datagram = malloc(length ? length : 1);
        for (size_t i = 0; i < length; ++i)
            datagram[i] = data[i];
        int result = kelvaro_handle_possible_radar_point_cloud_packet_multi(contexts, CONTEXT_COUNT, datagram, length);
        free(datagram);
        if (result != 0 && result != 16 && result != 34 && result != 71)
            abort();
        data += length;
        size -= length;
    }
    return 0;
}
