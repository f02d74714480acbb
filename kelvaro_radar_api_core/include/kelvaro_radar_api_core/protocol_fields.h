#ifndef KELVARO_RADAR_API_CORE_PROTOCOL_FIELDS_H
#define KELVARO_RADAR_API_CORE_PROTOCOL_FIELDS_H

/* Big-endian fields at any offset of a caller's buffer, byte-order conversions and time helpers.
 * Every multi-byte field of every datagram of the system goes through these. */

#include <stdint.h>
#include <string.h>
#include <sys/time.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The field helpers touch every byte of every datagram, so they are inline definitions here; the
 * library holds the one external definition of each (C99 inline rules). */
inline void kelvaro_set_protocol_field_uint8_t(void* field, uint8_t value)
{
    *(uint8_t*)field = value;
}

inline void kelvaro_set_protocol_field_uint16_t(void* field, uint16_t value)
{
    uint8_t* p = (uint8_t*)field;
    p[0] = (uint8_t)(value >> 8);
    p[1] = (uint8_t)value;
}

inline void kelvaro_set_protocol_field_uint32_t(void* field, uint32_t value)
{
    uint8_t* p = (uint8_t*)field;
    p[0] = (uint8_t)(value >> 24);
    p[1] = (uint8_t)(value >> 16);
    p[2] = (uint8_t)(value >> 8);
    p[3] = (uint8_t)value;
}

inline void kelvaro_set_protocol_field_uint64_t(void* field, uint64_t value)
{
    kelvaro_set_protocol_field_uint32_t(field, (uint32_t)(value >> 32));
    kelvaro_set_protocol_field_uint32_t((uint8_t*)field + 4, (uint32_t)value);
}

/* Stores the float's bit pattern unchanged: NaN payloads and signed zeros survive. */
inline void kelvaro_set_protocol_field_float(void* field, float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    kelvaro_set_protocol_field_uint32_t(field, bits);
}

inline uint8_t kelvaro_get_protocol_field_uint8_t(const void* field)
{
    return *(const uint8_t*)field;
}

inline uint16_t kelvaro_get_protocol_field_uint16_t(const void* field)
{
    const uint8_t* p = (const uint8_t*)field;
    return (uint16_t)((p[0] << 8) | p[1]);
}

inline uint32_t kelvaro_get_protocol_field_uint32_t(const void* field)
{
    const uint8_t* p = (const uint8_t*)field;
    return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | (uint32_t)p[3];
}

inline uint64_t kelvaro_get_protocol_field_uint64_t(const void* field)
{
    return ((uint64_t)kelvaro_get_protocol_field_uint32_t(field) << 32) |
           kelvaro_get_protocol_field_uint32_t((const uint8_t*)field + 4);
}

inline float kelvaro_get_protocol_field_float(const void* field)
{
    uint32_t bits = kelvaro_get_protocol_field_uint32_t(field);
    float value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

uint64_t kelvaro_htonll(uint64_t host_value);
uint64_t kelvaro_ntohll(uint64_t network_value);
float kelvaro_htonf(float host_value);
float kelvaro_ntohf(float network_value);

/* 0 on success; otherwise errno, or -1 when errno was left at 0. */
int kelvaro_gettimeofday(struct timeval* tv);
/* a minus b in nanoseconds. */
int64_t kelvaro_time_interval_ns(const struct timeval* a, const struct timeval* b);
/* Whole milliseconds of ns, as seconds: sub-millisecond parts are dropped first. */
float kelvaro_nanoseconds_to_seconds(int64_t ns);

#ifdef __cplusplus
}
#endif

#endif
