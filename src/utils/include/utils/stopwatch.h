#pragma once
// Times a stretch of GPU work on the default stream with two CUDA events.

#include "gpu_api/gpu_api.h"

class Stopwatch {
public:
    Stopwatch();
    ~Stopwatch();
    Stopwatch(const Stopwatch&) = delete;
    Stopwatch& operator=(const Stopwatch&) = delete;

    void start();
    // Waits for the default stream's work up to the stop event; returns milliseconds.
    float stop();
    float elapsed() const;
    void print(const char* label) const;

private:
    float elapsed_time = 0.0f;
    cudaEvent_t start_event;
    cudaEvent_t stop_event;
};
