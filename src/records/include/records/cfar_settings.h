#pragma once
// CFAR configuration record: 31 four-byte words in managed memory, filled once at start-up.
// Type 0 is cell-averaging CFAR (words 3 to 9); type 2 is 1-D range/Doppler CFAR with the
// smaller-of rule (words 18 to 30), the only type the chain uses.

#include <cstdint>

struct cfar_settings {
    int32_t type;
    int32_t word1;
    int32_t word2;
    float ca_pfa;
    int32_t ca_guard_r;
    int32_t ca_guard_d;
    int32_t ca_train_r;
    int32_t ca_train_d;
    float ca_threshold_factor;
    float clutter_velocity_filter;
    float word10;
    int32_t word11;
    int32_t word12;
    float word13;
    int32_t word14;
    int32_t word15;
    float word16;
    float word17;
    float range_pfa;
    int32_t range_train_cells;
    int32_t range_train_total;
    int32_t range_guard_cells;
    int32_t word22;
    float range_threshold_factor;
    float range_threshold_db;
    float doppler_pfa;
    int32_t doppler_train_cells;
    int32_t doppler_train_total;
    int32_t doppler_guard_cells;
    float doppler_threshold_factor;
    float doppler_threshold_db;
};

static_assert(sizeof(cfar_settings) == 124, "cfar_settings is 31 four-byte words");
