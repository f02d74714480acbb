/*
 * Computes on the CPU what the angle kernels should return, so results can be compared value by
 * value. One reduction finds a row's peak by halving, the other averages 14 phase steps and looks
 * up the nearest unwrap candidate. Both keep a fixed order of comparisons or additions, because
 * ties and float rounding depend on it.
 */
#include "angle_gold.h"

#include "kernels/angle_helpers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

std::pair<float, int> peakGold(const std::vector<float>& row)
{
    std::vector<float> value = row;
    std::vector<int> index(row.size());
    for (size_t k = 0; k < row.size(); ++k) {
        index[k] = static_cast<int>(k);
    }
    // The tree position decides ties, not the index: {1, 5, 5, 1} yields index 2, since entry 2
    // moves to position 0 first. The length must be a power of two for every entry to be compared.
    for (size_t s = row.size() / 2; s > 0; s /= 2) {
        for (size_t k = 0; k < s; ++k) {
            if (value[k + s] > value[k]) {
                value[k] = value[k + s];
                index[k] = index[k + s];
            }
        }
    }
    return {value[0], index[0]};
}

int closestCandidateGold(const std::vector<ComplexValue>& first, const std::vector<ComplexValue>& second,
                         const std::vector<int>& candidates)
{
    float t_sin[14];
    float t_cos[14];
    for (int p = 0; p < 14; ++p) {
        // Angles measured from the imaginary axis, as atan2(re, im): the offset cancels in the difference.
        const ComplexValue& a = first[static_cast<size_t>(p)];
        const ComplexValue& b = second[static_cast<size_t>(p)];
        const float d = wrapToPi(std::atan2(a.first, a.second) - std::atan2(b.first, b.second));
        t_sin[p] = std::sin(d);
        t_cos[p] = std::cos(d);
    }
    const auto treeSum = [](const float* t) {
        const float first = ((t[0] + t[1]) + (t[2] + t[3])) + ((t[4] + t[5]) + (t[6] + t[7]));
        const float second = ((t[8] + t[9]) + (t[10] + t[11])) + (t[12] + t[13]);
        return first + second;
    };
    // Averaging sines and cosines keeps steps near +pi and -pi from cancelling to 0.
    const float mean = std::atan2(treeSum(t_sin), treeSum(t_cos));
    // The mean phase step between transmit slots as an unwrapped Doppler index: mean * 768 / pi.
    const float ext = static_cast<float>(std::trunc(static_cast<double>(mean) / M_PI * 768.0 + 768.0) - 768.0);

    int best = 0;
    int best_distance = 0;
    for (int j = 0; j < 12; ++j) {
        const int distance =
            static_cast<int>(std::trunc(std::fabs(static_cast<float>(candidates[static_cast<size_t>(j)]) - ext)));
        if (j == 0 || distance < best_distance) {
            best = j;
            best_distance = distance;
        }
    }
    // Stepping back one centres the three hypotheses on the best candidate; the clamp keeps them
    // inside the 12, so best 11 gives 9.
    return std::min(std::max(best - 1, 0), 9);
}
