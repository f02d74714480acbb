#ifndef KELVARO_RADAR_API_CORE_PROTOCOL_FIELDS_H
#define KELVARO_RADAR_API_CORE_PROTOCOL_FIELDS_H

/* Big-endian fields at any offset of a caller's buffer, byte-order conversions and time helpers.
 * Every multi-byte field of every datagram of the system goes through these. */

#include <stdint.h>
#include <sys/time.h>

#ifdef __cplusplus
extern "C" {
#endif

void kelvaro_set_protocol_field_uint8_t(void* field, uint8_t value);
void kelvaro_set_protocol_field_uint16_t(void* field, uint16_t value);
void kelvaro_set_protocol_field_uint32_t(void* field, uint32_t value);
void kelvaro_set_protocol_field_uint64_t(void* field, uint64_t value);
/* Stores the float's bit pattern unchanged: NaN payloads and signed zeros survive. */
void kelvaro_set_protocol_field_float(void* field, float value);

uint8_t kelvaro_get_protocol_field_uint8_t(const void* field);
uint16_t kelvaro_get_protocol_field_uint16_t(const void* field);
uint32_t kelvaro_get_protocol_field_uint32_t(const void* field);
uint64_t kelvaro_get_protocol_field_uint64_t(const void* field);
float kelvaro_get_protocol_field_float(const void* field);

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
