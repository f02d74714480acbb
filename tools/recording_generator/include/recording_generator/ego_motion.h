#pragma once

// A sensor moving over the ground through a scene: static scatterers spread over azimuth and movers
// with their own velocity over ground. Per frame time it gives the point targets the sensor sees, each
// with the radial velocity a moving sensor measures, and what dsp_server's velocity correction must
// report for it.
//
// Coordinates are the point cloud's: x ahead along azimuth 0, y towards negative azimuth, z up.

#include <utility>
#include <vector>

#include "recording_generator/scene_model.h"

namespace kelvaro::recording {

struct GroundScatterer {
    double x_m = 0, y_m = 0, z_m = 0;  // relative to the sensor at time 0
    double vx_mps = 0, vy_mps = 0;     // over ground; 0 for a static scatterer
    double amplitude = 1000;           // ADC counts per channel
};

// The sensor moves with (vx, vy) over ground and does not turn.
struct EgoMotionScene {
    double sensor_vx_mps = 0;
    double sensor_vy_mps = 0;
    std::vector<GroundScatterer> scatterers;
};

struct SeenScatterer {
    Target target;               // range, angles and measured radial velocity at that time
    double ground_velocity_mps;  // radial velocity over ground: what the correction gives the point
};

// What the sensor sees t_s seconds after time 0, one entry per scatterer in scene order.
std::vector<SeenScatterer> seenAt(const EgoMotionScene& scene, double t_s);
std::vector<Target> targetsAt(const EgoMotionScene& scene, double t_s);

// A sensor whose velocity over ground (vx, vy) changes at frame times: velocities[k] holds from frame
// k to frame k + 1, and frames past the list keep its last entry. What it sees at `frame`, frames
// period_s apart, one entry per scatterer in order.
std::vector<SeenScatterer> seenAtFrame(const std::vector<GroundScatterer>& scatterers,
                                       const std::vector<std::pair<double, double>>& velocities, long frame,
                                       double period_s);

// count static scatterers at time 0, evenly spread over azimuth from -max_azimuth_deg to
// +max_azimuth_deg at elevation 0, their ranges between near_m and far_m in an order that keeps
// neighbours in azimuth apart in range (and so in different range bins).
std::vector<GroundScatterer> staticScatterers(int count, double max_azimuth_deg, double near_m, double far_m,
                                              double amplitude);

// A scatterer at range_m and azimuth_deg at time 0 (elevation 0), moving over ground with (vx, vy).
GroundScatterer mover(double range_m, double azimuth_deg, double vx_mps, double vy_mps, double amplitude);

// The sensor velocity dsp_server reports for a sensor moving with (vx, vy) over ground through a
// scene of static scatterers around azimuth 0: vs_x along azimuth 0 and vs_y along positive azimuth
// (so vs_y = -vy), the speed, and vs_alpha, the direction of motion in degrees, measured towards
// positive y while the sensor moves forwards.
struct ReportedSensorVelocity {
    double vs_x, vs_y, speed, alpha_deg;
};
ReportedSensorVelocity reportedSensorVelocity(double vx_mps, double vy_mps);

}  // namespace kelvaro::recording
