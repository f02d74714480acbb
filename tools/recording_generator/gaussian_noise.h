#pragma once

// Fast, reproducible white Gaussian noise: xoshiro256+ seeded through splitmix64, pairs by Box-Muller.
// Every block of a frame gets its own stream from (seed, frame, block), so the samples do not depend on
// how the blocks are spread over threads.

#include <cmath>
#include <cstdint>

namespace kelvaro::recording {

class GaussianNoise {
public:
    GaussianNoise(std::uint64_t seed, std::uint64_t frame, std::uint64_t block)
    {
        std::uint64_t mix = seed ^ (frame * 0x9E3779B97F4A7C15ull) ^ (block * 0xD1B54A32D192ED03ull);
        for (std::uint64_t& word : state_)
            word = splitmix64(mix);
    }

    // Two independent standard normal values.
    void nextPair(float& a, float& b)
    {
        const double u1 = double((next() >> 11) + 1) * 0x1.0p-53;  // (0, 1]: the logarithm stays finite
        const double u2 = double(next() >> 11) * 0x1.0p-53;
        const float radius = std::sqrt(-2.0f * std::log(float(u1)));
        const float angle = float(6.283185307179586 * u2);
        a = radius * std::cos(angle);
        b = radius * std::sin(angle);
    }

private:
    static std::uint64_t splitmix64(std::uint64_t& x)
    {
        std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

    std::uint64_t next()
    {
        const std::uint64_t result = state_[0] + state_[3];
        const std::uint64_t t = state_[1] << 17;
        state_[2] ^= state_[0];
        state_[3] ^= state_[1];
        state_[1] ^= state_[2];
        state_[0] ^= state_[3];
        state_[2] ^= t;
        state_[3] = rotl(state_[3], 45);
        return result;
    }

    std::uint64_t state_[4];
};

}  // namespace kelvaro::recording
