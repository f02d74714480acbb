/*
 * Gives the header's inline helpers one external definition each, as C requires for calls the
 * compiler does not inline. A helper added to the header as plain inline needs its own line here,
 * or builds that keep such calls can fail to link.
 */
#include "kelvaro_radar_api_core/protocol_fields.h"

/* External definitions of the inline field helpers. */
extern inline void kelvaro_set_protocol_field_uint8_t(void* field, uint8_t value);
extern inline void kelvaro_set_protocol_field_uint16_t(void* field, uint16_t value);
extern inline void kelvaro_set_protocol_field_uint32_t(void* field, uint32_t value);
extern inline void kelvaro_set_protocol_field_uint64_t(void* field, uint64_t value);
extern inline void kelvaro_set_protocol_field_float(void* field, float value);
extern inline uint8_t kelvaro_get_protocol_field_uint8_t(const void* field);
extern inline uint16_t kelvaro_get_protocol_field_uint16_t(const void* field);
extern inline uint32_t kelvaro_get_protocol_field_uint32_t(const void* field);
extern inline uint64_t kelvaro_get_protocol_field_uint64_t(const void* field);
extern inline float kelvaro_get_protocol_field_float(const void* field);
