#include "gpu/speed_median_history.h"

namespace {

bool strictlyBetween(float value, float a, float b)
{
    return (a < value && value < b) || (b < value && value < a);
}

}  // namespace

bool SpeedMedianHistory::filter(float& speed, float& angle)
{
    if (write_index > 2) {
        write_index = 0;
        filled = true;
    }
    speeds[write_index] = speed;
    angles[write_index] = angle;
    ++write_index;
    if (!filled) {
        return false;
    }
    int slot = 2;
    if (strictlyBetween(speeds[0], speeds[1], speeds[2])) {
        slot = 0;
    } else if (strictlyBetween(speeds[1], speeds[2], speeds[0])) {
        slot = 1;
    }
    speed = speeds[slot];
    angle = angles[slot];
    return true;
}

SpeedMedianHistory& speedMedianHistory()
{
    static SpeedMedianHistory history;
    return history;
}
