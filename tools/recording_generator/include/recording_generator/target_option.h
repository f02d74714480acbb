#pragma once

// Command-line forms of targets and channel gains.

#include <complex>
#include <string>
#include <utility>

#include "recording_generator/ego_motion.h"
#include "recording_generator/scene_model.h"

namespace kelvaro::recording {

// "range=20,vel=3.5,az=-15,el=2,amp=1000[,phase=0.5]": range in metres, vel in m/s, angles in degrees,
// amp in ADC counts, phase in radians. range is required; the others default to the Target defaults.
// Throws std::invalid_argument naming the fault.
Target parseTarget(const std::string& text);

// "range=30,az=-20,vx=4,vy=1[,amp=1000]": a scatterer at range metres and azimuth degrees when the
// recording starts, moving over ground with (vx, vy) m/s. range and az are required. Throws
// std::invalid_argument naming the fault.
GroundScatterer parseMover(const std::string& text);

// "VX,VY": the sensor's velocity over ground in m/s. Throws std::invalid_argument.
std::pair<double, double> parseVelocity(const std::string& text);

// "CH=RE,IM": channel 0..191 and its complex gain. Throws std::invalid_argument.
std::pair<int, std::complex<double>> parseChannelGain(const std::string& text);

}  // namespace kelvaro::recording
