#pragma once

// Command-line forms of targets and channel gains.

#include <complex>
#include <string>
#include <utility>

#include "scene_model.h"

namespace kelvaro::recording {

// "range=20,vel=3.5,az=-15,el=2,amp=1000[,phase=0.5]": range in metres, vel in m/s, angles in degrees,
// amp in ADC counts, phase in radians. range is required; the others default to the Target defaults.
// Throws std::invalid_argument naming the fault.
Target parseTarget(const std::string& text);

// "CH=RE,IM": channel 0..191 and its complex gain. Throws std::invalid_argument.
std::pair<int, std::complex<double>> parseChannelGain(const std::string& text);

}  // namespace kelvaro::recording
