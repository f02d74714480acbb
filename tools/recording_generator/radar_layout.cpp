/*
 * Maps a channel number to its two-coordinate position in the virtual antenna grid.
 */
#include "recording_generator/radar_layout.h"

namespace kelvaro::recording {

ElementPosition virtualElementPosition(int channel)
{
    const int row = channel / 16;
    const int column = channel % 16;
    if (row < 8)
        return {(column < 8 ? 0 : 48) + 7 * row + column, 0};
    static constexpr int kElevationRowHeight[4] = {1, 4, 7, 9};
    // Channel 131 has row 8 and column 3, giving {25, 1}.
    return {(column < 8 ? 14 : 62) + row + column, kElevationRowHeight[row - 8]};
}

}  // namespace kelvaro::recording
