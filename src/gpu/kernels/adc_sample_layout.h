#pragma once
// Where FrameToChannels finds a sample in the raw frame. Counts are of groups of four 32-bit
// words, one per receiver: per device 128 loops of 12 chirps of 256 ADC samples.

constexpr unsigned int kSamplesPerLoop = 3072;     // 12 chirps x 256 ADC samples
constexpr unsigned int kSamplesPerDevice = 393216; // 128 loops x kSamplesPerLoop
constexpr unsigned int kSamplesPerChirp = 1024;    // 256 ADC samples x 4 receivers, in words
