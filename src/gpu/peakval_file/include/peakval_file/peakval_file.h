#pragma once
// Reader of the peak-value calibration file: one line per chirp slot, up to 16 ":"-separated
// complex values "(re,im)" per line, in the receiver order of /dev/awr1, /dev/awr2, /dev/awr3,
// /dev/awr4. Each value becomes the coefficient reference / value, the reference being the first
// value of the file, so that every channel answers a calibration target like the reference channel.

#include <complex>
#include <istream>
#include <string>
#include <vector>

struct PeakValFile {
    // One coefficient per channel; entries the file does not reach stay 1 + 0i (no correction).
    std::vector<std::complex<float>> coefficients;
    std::string error;  // empty when the file was read
    // Values beyond the table that were ignored, and table entries the file does not reach.
    std::vector<std::string> warnings;
};

bool fileExists(const std::string& path);

// Anything but a regular file (a FIFO, a device, a directory) is refused without being read.
PeakValFile readPeakValFile(const std::string& path, unsigned int channels);

// The same over an open stream; `path` names it in the messages.
PeakValFile parsePeakValFile(std::istream& in, const std::string& path, unsigned int channels);
