#pragma once

#include "chip_client/chip_status.h"

// The status bits are process-wide: each test starts from none set.
inline void clearAllChipStatus()
{
    for (int b = 0; b < static_cast<int>(StatusByte::Count); ++b) {
        clearStatusBits(static_cast<StatusByte>(b), 0xFF);
    }
}
