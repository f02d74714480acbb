/*
 * Converts 64-bit integers and floats between host and network byte order. Swapping twice restores
 * the value, so each ntoh function simply calls its hton counterpart.
 */
#include "kelvaro_radar_api_core/protocol_fields.h"

#include <string.h>

/* Network order is big-endian: on a big-endian host the conversions are the identity. */
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
#define KELVARO_HOST_IS_NETWORK_ORDER 1
#else
#define KELVARO_HOST_IS_NETWORK_ORDER 0
#endif

uint64_t kelvaro_htonll(uint64_t host_value)
{
    return KELVARO_HOST_IS_NETWORK_ORDER ? host_value : __builtin_bswap64(host_value);
}

uint64_t kelvaro_ntohll(uint64_t network_value)
{
    return kelvaro_htonll(network_value);
}

float kelvaro_htonf(float host_value)
{
    uint32_t bits;
    memcpy(&bits, &host_value, sizeof bits);
    /* On a little-endian host 1.0f, bits 0x3F800000, becomes 0x0000803F: a carrier of bytes, not a
       number to calculate with. */
    if (!KELVARO_HOST_IS_NETWORK_ORDER)
        bits = __builtin_bswap32(bits);
    float swapped;
    memcpy(&swapped, &bits, sizeof swapped);
    return swapped;
}

float kelvaro_ntohf(float network_value)
{
    return kelvaro_htonf(network_value);
}
