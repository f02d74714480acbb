#pragma once

// Raw frame layout of the four-chip cascade and the virtual array it forms, as dsp_server reads them.

#include <cstddef>
#include <cstdint>

namespace kelvaro::recording {

constexpr int kDeviceSlots = 4;     // capture blocks in a frame: /dev/awr4, /dev/awr1, /dev/awr3, /dev/awr2
constexpr int kLoops = 128;         // chirp loops per frame: the Doppler rows
constexpr int kTransmitSlots = 12;  // chirps per loop, one per transmitter
constexpr int kAdcSamples = 256;    // samples per chirp: the range columns
constexpr int kReceivers = 4;       // receivers per chip
constexpr int kChannels = kTransmitSlots * kDeviceSlots * kReceivers;  // 192 virtual channels
constexpr int kChirpsPerFrame = kLoops * kTransmitSlots;               // 1536

constexpr std::size_t kSamplesPerDevice = std::size_t(kLoops) * kTransmitSlots * kAdcSamples * kReceivers;
constexpr std::size_t kSamplesPerFrame = kSamplesPerDevice * kDeviceSlots;
constexpr std::size_t kFrameBytes = kSamplesPerFrame * sizeof(std::uint32_t);
static_assert(kSamplesPerDevice == 1572864 && kFrameBytes == 25165824, "capture block size");

// Index of a 32-bit sample in a frame: device blocks back to back; within a block loop by loop,
// chirp by chirp, ADC sample by ADC sample, receiver by receiver.
constexpr std::size_t rawSampleIndex(int slot, int loop, int chirp, int sample, int receiver)
{
    return std::size_t(kSamplesPerDevice) * slot + std::size_t(kTransmitSlots * kAdcSamples * kReceivers) * loop +
           std::size_t(kAdcSamples * kReceivers) * chirp + std::size_t(kReceivers) * sample + receiver;
}

constexpr int channelIndex(int chirp, int slot, int receiver)
{
    return 16 * chirp + 4 * slot + receiver;
}

// I in the low half-word, Q in the high one, both two's complement.
constexpr std::uint32_t packSample(std::int16_t i, std::int16_t q)
{
    return std::uint32_t(std::uint16_t(i)) | (std::uint32_t(std::uint16_t(q)) << 16);
}
constexpr std::int16_t sampleI(std::uint32_t sample)
{
    return std::int16_t(std::uint16_t(sample & 0xFFFFu));
}
constexpr std::int16_t sampleQ(std::uint32_t sample)
{
    return std::int16_t(std::uint16_t(sample >> 16));
}

// Position of a virtual element in units of the element spacing. Rows 0 to 7 (vertical 0) form the
// horizontal aperture; rows 8 to 11 stack above it for elevation.
struct ElementPosition {
    int horizontal;
    int vertical;
};
ElementPosition virtualElementPosition(int channel);

// Sine of the angle step between neighbouring bins of the 256-point angle spectra. It is slightly
// below 2/256 because the elements sit a little more than half a wavelength apart.
constexpr double kAngleBinSine = 0.0076316882;
constexpr int kAngleFftSize = 256;
// Element spacing in wavelengths implied by the angle bins.
constexpr double kElementSpacingWavelengths = 1.0 / (kAngleFftSize * kAngleBinSine);

// Channel column (4 x device slot + receiver) held by each column of a peak-value calibration file:
// the file lists the receivers of /dev/awr1, /dev/awr2, /dev/awr3, /dev/awr4 in that order.
constexpr int kPeakValFileColumnToChannelColumn[16] = {4, 5, 6, 7, 12, 13, 14, 15, 8, 9, 10, 11, 0, 1, 2, 3};

}  // namespace kelvaro::recording
