#pragma once
// The channel map the range-Doppler kernels have built in, whatever rows and cols say; host
// code checks its settings against the same sizes.

constexpr int kMapCols = 256;
constexpr int kMapRows = 128;
constexpr int kMapCells = kMapCols * kMapRows;
