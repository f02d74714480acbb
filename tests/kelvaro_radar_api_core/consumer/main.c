/*
 * Round-trips the port number through a two-byte protocol field, then expects those two bytes to
 * be refused as a packet.
 */
#include <kelvaro_radar_api_core/kelvaro_radar_api_core.h>

int main(void)
{
    unsigned char field[2];
    kelvaro_set_protocol_field_uint16_t(field, KELVARO__RADAR_POINT_CLOUD_UDP_PORT);
    return kelvaro_get_protocol_field_uint16_t(field) == 7769 &&
                   kelvaro_check_radar_point_cloud_packet(field, sizeof field) == 71
               ? 0
               : 1;
}
