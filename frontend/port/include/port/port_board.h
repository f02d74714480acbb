#pragma once

#include "board/board.h"

#include <cstdint>

// Puts the port on a board: the Linux devices (linuxBoard(), the default) or the simulated board. The
// port starts afresh on it, as at process start: no GPIO chip, SPI or I2C descriptor is held and the SPI
// link may be opened again; what the previous board had open is dropped unclosed. Device contexts are
// filled again by rlsInitDeviceContexts. Refused with -1 while the polling thread runs.
std::int32_t rlsUseBoard(Board& board);

// Whether the host-interrupt polling thread runs: a run that failed before the radar's power-off leaves it
// running.
bool rlsIrqPollingThreadRunning();
