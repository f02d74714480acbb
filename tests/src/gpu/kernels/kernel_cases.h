#pragma once
// Kernel runs paired with their CPU references. Each run launches a kernel on a fixture and
// returns what it produced and what the reference says, flattened to numbers.

#include <vector>

struct Comparison {
    std::vector<double> device;
    std::vector<double> gold;
};

// CFAR window edges.
Comparison cfarWrappedTrainingCells();
Comparison cfarRangeCorrectionAndLastBins();
Comparison cfarTrainingReachingPastTheMap();
Comparison cfarWithoutTrainingCells();
Comparison cfarThresholdIsStrict();
Comparison cfarAlternativeModeMask();

// Pruning rules.
Comparison pruningNeighbourRules();
Comparison pruningRangeLimit();
Comparison pruningAlternativeMode();
Comparison pruningWrappedNeighbours();
Comparison pruningStopsAtCapacity();

// Block reductions.
Comparison deltaPhiBatched();
Comparison deltaPhiSingleDetectionRow();
Comparison deltaPhiEdgeCandidates();
Comparison complexPeakRows();
Comparison simplePeakRows();

// Store-callback index maps.
Comparison channelShiftCallback();
Comparison azimuthShiftCallback();
Comparison elevationShiftFilterCallback();

// Cell kernels of the range-Doppler chain.
Comparison frameToChannelsWindowedAndCalibrated();
Comparison frameToChannelsSampleHalves();
Comparison squareLawThreeChannels();
Comparison channelSumOntoTheInitialMap();

// Per-detection angle kernels.
Comparison dcBinValsBatched();
Comparison dcBinValsSingleDetectionRow();
Comparison azimuthApertures();
Comparison elevationApertures();
Comparison elevationPowerSum();
Comparison mergePeaksHypothesisChoice();

// Clustering distances.
Comparison pdist2Identity();
Comparison pdist2Weighted();
Comparison pdist2Indefinite();
