#pragma once

// Cell-averaging CFAR scaling factor for n training cells and false-alarm probability pfa,
// in single precision.
float cfarThresholdFactor(int n, float pfa);
