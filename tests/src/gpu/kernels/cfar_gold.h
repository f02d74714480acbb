#pragma once
// CPU reference of CFAR detection and peak pruning on one 128 x 256 decibel map.

#include "records/detection.h"

#include <vector>

struct CfarGoldSettings {
    int train = 8;
    int guard = 2;
    float range_threshold_db = 10.0f;
    float doppler_threshold_db = 10.0f;
    float range_corr = 0.0f;
    float range_bin_size = 0.390625f;
    float peak_pruning_range = 15.0f;
    bool peak_pruning_alt = false;
};

struct CfarGoldResult {
    std::vector<cfar_detection> hits;  // every hit, ascending id
    std::vector<bool> mask;            // one per cell; set only in the alternative pruning mode
};

CfarGoldResult cfarGold(const std::vector<float>& map, const CfarGoldSettings& settings);

// Marks the pruned hits in place; returns how many were pruned.
int peakPruningGold(const std::vector<float>& map, const std::vector<bool>& mask, std::vector<cfar_detection>& hits,
                    const CfarGoldSettings& settings);
