#pragma once
// The sizes the signal chain is built for, in one place for the kernels, their launches, the
// processor and the kernels' CPU references. The kernels have them built in whatever rows, cols and
// channels say; the processor checks its settings against them.

// The range-Doppler map of one channel: Doppler rows of range columns.
constexpr int kMapCols = 256;
constexpr int kMapRows = 128;
constexpr int kMapCells = kMapCols * kMapRows;
constexpr int kChannels = 192;

// Where FrameToChannels finds a sample in the raw frame. Counts are of groups of four 32-bit
// words, one per receiver: per device 128 loops of 12 chirps of 256 ADC samples.
constexpr unsigned int kSamplesPerLoop = 3072;      // 12 chirps x 256 ADC samples
constexpr unsigned int kSamplesPerDevice = 393216;  // 128 loops x kSamplesPerLoop
constexpr unsigned int kSamplesPerChirp = 1024;     // 256 ADC samples x 4 receivers, in words

// Doppler unwrapping: per Doppler row kUnwrapCandidates velocity hypotheses, one per transmit slot.
constexpr int kUnwrapCandidates = 12;  // entries per Doppler row of the unwrap tables
constexpr int kUnwrapOffset = 768;     // velocity_idx = unwrap candidate + kUnwrapOffset
// Velocity of a detection: (velocity_idx - kVelocityIdxOfZero) velocity bins.
constexpr int kVelocityIdxOfZero = kUnwrapOffset - 1;

// Angle chain: per detection kHypotheses rows of kAngleFftSize bins, the azimuth row filled from
// kAzimuthElements distinct azimuth positions of the virtual array.
constexpr int kAngleFftSize = 256;
constexpr int kAzimuthElements = 113;
constexpr int kHypotheses = 3;
// The elevation store callback keeps bins kElevationFirstBin to kElevationFirstBin + kElevationBins - 1.
constexpr int kElevationFirstBin = 83;
constexpr int kElevationBins = 89;
// Elevation FFT rows per hypothesis: more in replay mode.
constexpr int kElevationFftsLive = 6;
constexpr int kElevationFftsReplay = 10;
constexpr int kElevationFftsMax = kElevationFftsReplay;
