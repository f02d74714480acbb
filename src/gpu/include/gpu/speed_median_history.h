#pragma once
// Three-frame median of the sensor speed. One history serves the whole process and is never reset:
// the filter acts from the fourth frame that reaches it on.

struct SpeedMedianHistory {
    int write_index = 0;
    float speeds[3] = {};
    float angles[3] = {};  // degrees
    bool filled = false;

    // Stores this frame's speed and angle. Once three earlier frames have been stored, replaces them
    // by those of the slot whose speed lies strictly between the other two (the last slot when none
    // does) and returns true.
    bool filter(float& speed, float& angle);
};

SpeedMedianHistory& speedMedianHistory();
