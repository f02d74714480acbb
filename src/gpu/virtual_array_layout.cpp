#include "virtual_array_layout.h"

namespace {

struct Layout {
    int entries[kVirtualArrayRows * kVirtualArrayCols][2];
};

// The first eight slots form the azimuth row, the receivers of the second chip pair 48 elements
// further along; the last four slots sit above it at heights 1, 4, 7 and 9.
constexpr Layout makeLayout()
{
    Layout layout{};
    const int heights[4] = {1, 4, 7, 9};
    for (int r = 0; r < kVirtualArrayRows; ++r) {
        for (int c = 0; c < kVirtualArrayCols; ++c) {
            int* entry = layout.entries[r * kVirtualArrayCols + c];
            if (r < 8) {
                entry[0] = (c < 8 ? 0 : 48) + 7 * r + c;
                entry[1] = 0;
            } else {
                entry[0] = (c < 8 ? 14 : 62) + r + c;
                entry[1] = heights[r - 8];
            }
        }
    }
    return layout;
}

constexpr Layout kLayout = makeLayout();

}  // namespace

const int (&virtual_array_layout)[kVirtualArrayRows * kVirtualArrayCols][2] = kLayout.entries;
