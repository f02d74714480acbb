/*
 * Smooths solved velocities with a process-wide ring of the last three: once the ring has wrapped,
 * the caller's value is replaced by the entry of middle speed, provided the three speeds differ.
 */
#include "gpu/speed_median_history.h"

namespace {

bool strictlyBetween(float value, float a, float b)
{
    return (a < value && value < b) || (b < value && value < a);
}

}  // namespace

void SpeedMedianHistory::filter(SolvedVelocity& velocity)
{
    if (write_index > 2) {
        write_index = 0;
        filled = true;
    }
    // Stores the unfiltered input, so results never feed back.
    slots[write_index] = velocity;
    ++write_index;
    if (!filled) {
        return;
    }
    int slot = 2;
    if (strictlyBetween(slots[0].speed, slots[1].speed, slots[2].speed)) {
        slot = 0;
    } else if (strictlyBetween(slots[1].speed, slots[2].speed, slots[0].speed)) {
        slot = 1;
    }
    velocity = slots[slot];
}

SpeedMedianHistory& speedMedianHistory()
{
    static SpeedMedianHistory history;
    return history;
}
