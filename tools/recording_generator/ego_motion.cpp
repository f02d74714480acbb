/*
 * Turns scatterers fixed to or moving over the ground into the targets a moving sensor measures. A
 * scene with constant velocity and one with a velocity per frame differ only in how they work out
 * the sensor's position and velocity; both then pass through seenFrom, which holds the geometry.
 * The remaining functions build scatterers and compute the sensor velocity expected for the same
 * motion, with the same sign convention: y grows towards negative azimuth.
 */
#include "recording_generator/ego_motion.h"

#include <algorithm>
#include <cmath>

namespace kelvaro::recording {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDegToRad = kPi / 180.0;

// Where the sensor is at a time, relative to where it was at time 0, and how it moves then.
struct SensorState {
    double x_m, y_m;
    double vx_mps, vy_mps;
};

std::vector<SeenScatterer> seenFrom(const std::vector<GroundScatterer>& scatterers, const SensorState& sensor,
                                    double t_s)
{
    std::vector<SeenScatterer> seen;
    for (const GroundScatterer& s : scatterers) {
        // Velocity relative to the sensor; the sensor's own motion makes static scatterers move.
        const double rvx = s.vx_mps - sensor.vx_mps;
        const double rvy = s.vy_mps - sensor.vy_mps;
        const double x = s.x_m + s.vx_mps * t_s - sensor.x_m;
        const double y = s.y_m + s.vy_mps * t_s - sensor.y_m;
        const double z = s.z_m;
        const double range = std::sqrt(x * x + y * y + z * z);
        Target t;
        t.range_m = range;
        // The minus on y turns the point cloud axes into azimuth: x = 10, y = -10 gives +45
        // degrees.
        t.azimuth_deg = std::atan2(-y, x) / kDegToRad;
        t.elevation_deg = std::asin(z / range) / kDegToRad;
        // Projects the relative velocity on the line of sight; there is no z term because neither
        // side moves vertically. For a sensor driving at 10 m/s towards a static scatterer
        // straight ahead, rvx is -10 and this is -10 m/s, while the ground velocity stored below
        // is 0.
        t.velocity_mps = (x * rvx + y * rvy) / range;
        t.amplitude = s.amplitude;
        seen.push_back({t, (x * s.vx_mps + y * s.vy_mps) / range});
    }
    return seen;
}

}  // namespace

std::vector<SeenScatterer> seenAt(const EgoMotionScene& scene, double t_s)
{
    const SensorState sensor{scene.sensor_vx_mps * t_s, scene.sensor_vy_mps * t_s, scene.sensor_vx_mps,
                             scene.sensor_vy_mps};
    return seenFrom(scene.scatterers, sensor, t_s);
}

std::vector<SeenScatterer> seenAtFrame(const std::vector<GroundScatterer>& scatterers,
                                       const std::vector<std::pair<double, double>>& velocities, long frame,
                                       double period_s)
{
    // Clamps the index to the last entry, so velocities must hold at least one.
    auto velocityIn = [&](long k) { return velocities[std::size_t(std::min<long>(k, long(velocities.size()) - 1))]; };
    SensorState sensor{0, 0, velocityIn(frame).first, velocityIn(frame).second};
    // Adds up the path one frame period at a time, since each may have its own speed. With vx of
    // 10 then 20 m/s, 0.1 s frames and frame 3, x is 1 + 2 + 2 = 5 m. The velocity at the frame
    // itself is not part of the path yet.
    for (long k = 0; k < frame; ++k) {
        sensor.x_m += velocityIn(k).first * period_s;
        sensor.y_m += velocityIn(k).second * period_s;
    }
    return seenFrom(scatterers, sensor, frame * period_s);
}

std::vector<Target> targetsAt(const EgoMotionScene& scene, double t_s)
{
    std::vector<Target> targets;
    for (const SeenScatterer& s : seenAt(scene, t_s))
        targets.push_back(s.target);
    return targets;
}

GroundScatterer mover(double range_m, double azimuth_deg, double vx_mps, double vy_mps, double amplitude)
{
    GroundScatterer s;
    s.x_m = range_m * std::cos(azimuth_deg * kDegToRad);
    s.y_m = -range_m * std::sin(azimuth_deg * kDegToRad);
    s.vx_mps = vx_mps;
    s.vy_mps = vy_mps;
    s.amplitude = amplitude;
    return s;
}

std::vector<GroundScatterer> staticScatterers(int count, double max_azimuth_deg, double near_m, double far_m,
                                              double amplitude)
{
    std::vector<GroundScatterer> scatterers;
    for (int i = 0; i < count; ++i) {
        // A single scatterer goes straight ahead, which also avoids dividing by count - 1 = 0.
        const double azimuth = count == 1 ? 0.0 : -max_azimuth_deg + 2 * max_azimuth_deg * i / (count - 1);
        // Stepping 37 range slots from one azimuth to the next keeps azimuth neighbours apart in range.
        const int slot = int((long(i) * 37) % count);
        // Uses the middle of the slot, so ranges stay strictly between the limits. With 120
        // scatterers from 15 to 80 m, i = 0, 1, 2 take slots 0, 37, 74, and slot 37 lies at 15 +
        // 65 x 37.5 / 120 = 35.3 m.
        const double range = near_m + (far_m - near_m) * (slot + 0.5) / count;
        scatterers.push_back(mover(range, azimuth, 0, 0, amplitude));
    }
    return scatterers;
}

ReportedSensorVelocity reportedSensorVelocity(double vx_mps, double vy_mps)
{
    ReportedSensorVelocity r;
    r.vs_x = vx_mps;
    r.vs_y = -vy_mps;
    r.speed = std::hypot(vx_mps, vy_mps);
    // Forwards the static scene approaches; backwards it recedes and the angle's sign turns.
    const double direction = vx_mps > 0 ? 1.0 : -1.0;
    // For vx = 3, vy = 4 this is asin(-4 / -5) = 53.1 degrees; for vx = -3, vy = 4 it is asin(-4 /
    // 5) = -53.1 degrees.
    r.alpha_deg = std::asin(r.vs_y / (-direction * r.speed)) / kDegToRad;
    return r;
}

}  // namespace kelvaro::recording
