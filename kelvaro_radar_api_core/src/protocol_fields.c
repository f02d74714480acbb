#include "kelvaro_radar_api_core/protocol_fields.h"

#include <string.h>

void kelvaro_set_protocol_field_uint8_t(void* field, uint8_t value) {
    *(uint8_t*)field = value;
}

void kelvaro_set_protocol_field_uint16_t(void* field, uint16_t value) {
    uint8_t* p = (uint8_t*)field;
    p[0] = (uint8_t)(value >> 8);
    p[1] = (uint8_t)value;
}

void kelvaro_set_protocol_field_uint32_t(void* field, uint32_t value) {
    uint8_t* p = (uint8_t*)field;
    p[0] = (uint8_t)(value >> 24);
    p[1] = (uint8_t)(value >> 16);
    p[2] = (uint8_t)(value >> 8);
    p[3] = (uint8_t)value;
}

void kelvaro_set_protocol_field_uint64_t(void* field, uint64_t value) {
    kelvaro_set_protocol_field_uint32_t(field, (uint32_t)(value >> 32));
    kelvaro_set_protocol_field_uint32_t((uint8_t*)field + 4, (uint32_t)value);
}

void kelvaro_set_protocol_field_float(void* field, float value) {
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    kelvaro_set_protocol_field_uint32_t(field, bits);
}

uint8_t kelvaro_get_protocol_field_uint8_t(const void* field) {
    return *(const uint8_t*)field;
}

uint16_t kelvaro_get_protocol_field_uint16_t(const void* field) {
    const uint8_t* p = (const uint8_t*)field;
    return (uint16_t)((p[0] << 8) | p[1]);
}

uint32_t kelvaro_get_protocol_field_uint32_t(const void* field) {
    const uint8_t* p = (const uint8_t*)field;
    return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | (uint32_t)p[3];
}

uint64_t kelvaro_get_protocol_field_uint64_t(const void* field) {
    return ((uint64_t)kelvaro_get_protocol_field_uint32_t(field) << 32) |
           kelvaro_get_protocol_field_uint32_t((const uint8_t*)field + 4);
}

float kelvaro_get_protocol_field_float(const void* field) {
    uint32_t bits = kelvaro_get_protocol_field_uint32_t(field);
    float value;
    memcpy(&value, &bits, sizeof value);
    return value;
}
