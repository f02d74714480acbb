#pragma once
// CPU references of the per-detection reductions of the angle chain.

#include <utility>
#include <vector>

// Peak of one 256-bin row as the block's halving tree finds it: at every level an entry is
// replaced only by a strictly greater partner, so among equal values the lower tree position wins.
std::pair<float, int> peakGold(const std::vector<float>& row);

using ComplexValue = std::pair<float, float>;  // (re, im)

// Index of the first of the three unwrap hypotheses chosen for a detection from the values of
// its 14 overlapped antenna pairs (first and second channel of each pair) and its row of 12
// unwrap candidates.
int closestCandidateGold(const std::vector<ComplexValue>& first, const std::vector<ComplexValue>& second,
                         const std::vector<int>& candidates);
