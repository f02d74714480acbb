#pragma once
// A small deterministic generator for kernel fixtures: the same values on every run and machine.

#include <cstdint>

class PseudoRandom {
public:
    explicit PseudoRandom(uint32_t seed) : state_(seed) {}

    uint32_t next()
    {
        state_ = state_ * 1664525u + 1013904223u;
        return state_;
    }

    // Uniform in [low, high).
    float uniform(float low, float high)
    {
        return low + (high - low) * static_cast<float>(next() >> 8) / static_cast<float>(1u << 24);
    }

private:
    uint32_t state_;
};
