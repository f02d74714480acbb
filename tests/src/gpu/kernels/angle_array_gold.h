#pragma once
// CPU references of the per-detection angle kernels between the unwrap choice and the peak
// search: channel values, azimuth and elevation apertures, elevation power sum, and the merge of
// the peaks into the detection record.

#include "gpu_api/gpu_api.h"
#include "records/detection.h"

#include <vector>

// Channel c of a detection's cell rotated back by hypothesis phase phi for its transmit slot.
float2 dcBinValGold(float2 value, unsigned int c, float phi);

// Periodic 256-point Hann window and the azimuth in degrees of each shifted azimuth bin.
float hannGold(int k);
float azimuthDegreesGold(int bin);

// Channel numbers, counted from 1, of the five elements of each of the ten elevation rows.
extern const int kFiveElementRowsGold[10][5];
// Row positions of those five elements.
extern const int kElevationPositionsGold[5];

// Power of bin b summed over the elevation rows of one hypothesis, in row order.
float elevationSumGold(const std::vector<float2>& spectrum, int q, int num_el_fft, int bin);

// Index (0 to 2) of the hypothesis MergePeaks takes: the first strictly largest positive product
// of elevation and azimuth peak, else 0.
int mergedHypothesisGold(const float* az_values, const float* el_values);
