#pragma once
// One step of a frame's chain as the debug keys see it: its message when debug_stages is on, its
// time when debug_timing is on and its dump when debug_save_im_data is on. Only RadarProcessor's
// stage methods use it.

#include "gpu/radar_processor.h"
#include "utils/stopwatch.h"

#include <optional>

class RadarProcessor::StageScope {
public:
    StageScope(RadarProcessor& processor, const FrameSettings& settings, const char* message);

    // Milliseconds since the step began, after stream 0's work when wait_stream0; 0 without debug_timing.
    float stop(bool wait_stream0);
    // Stops and prints "<label> elapsed = <ms>ms" with debug_timing.
    void printTime(const char* label, bool wait_stream0);
    // Writes bytes of the device buffer to the file named by pattern and the frame number.
    void dump(const char* pattern, const void* buffer, uint32_t bytes) const;

private:
    RadarProcessor& processor;
    const FrameSettings& settings;
    std::optional<Stopwatch> watch;
};
