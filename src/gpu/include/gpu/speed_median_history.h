#pragma once
// Three-frame median of the sensor speed. One history serves the whole process and is never reset:
// the filter acts from the fourth frame that reaches it on.

// What the solve gave one frame. The angle was taken with that frame's direction (the sign of the
// majority of approaching or receding points), so it describes the motion only together with it.
struct SolvedVelocity {
    float vs_x;       // m/s
    float vs_y;       // m/s
    float speed;      // m/s
    float angle;      // degrees
    float direction;  // +1 or -1
};

struct SpeedMedianHistory {
    int write_index = 0;
    SolvedVelocity slots[3] = {};
    bool filled = false;

    // Stores this frame's velocity. Once three earlier frames have been stored, replaces it by the
    // stored frame whose speed lies strictly between the other two (the last slot when none does),
    // whole and as solved.
    void filter(SolvedVelocity& velocity);
};

SpeedMedianHistory& speedMedianHistory();
