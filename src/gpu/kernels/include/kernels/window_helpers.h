#pragma once
// Periodic 2-D windows computed on the host at initialisation. Maps are row-major, cell (r, c)
// at r * C + c.

float hammingCoefficient(int n, int N);
float hannCoefficient(int n, int N);
float hammingWindow2dValue(int r, int c, int R, int C);
float hannWindow2dValue(int r, int c, int R, int C);
int fillHammingWindow2d(float* out, int R, int C);
int fillHannWindow2d(float* out, int R, int C);
