#pragma once
// Host accessors of the kernels' device variables. Every copy is checked; a failure ends the
// process with the CUDA error line.

void resetNumStaticPoints();
int getNumStaticPoints();
void resetCfarDetectionCounter();
int getCfarDetectionCounter();
void resetNumFilteredDetections();
int getNumFilteredDetections();
void setRangeCorr(float value);
void setPeakPruningRange(float value);
void setPeakPruningAlt(bool value);
void setReplayMode(bool value);
void setDebugAlternateChain(bool value);
void setDebugIndex(int value);
void setDebugRangeIdx(int value);
void setDebugDopplerIdx(int value);
void setDebugSingleDetection(bool value);
void setRangeBinSize(float value);
void setVelocityBinSize(float value);
void setRvcSnrThreshOutlierDet(float value);
