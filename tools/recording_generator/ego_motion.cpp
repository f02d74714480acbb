#include "ego_motion.h"

#include <cmath>

namespace kelvaro::recording {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDegToRad = kPi / 180.0;

}  // namespace

std::vector<SeenScatterer> seenAt(const EgoMotionScene& scene, double t_s)
{
    std::vector<SeenScatterer> seen;
    for (const GroundScatterer& s : scene.scatterers) {
        // Velocity relative to the sensor; the sensor's own motion makes static scatterers move.
        const double rvx = s.vx_mps - scene.sensor_vx_mps;
        const double rvy = s.vy_mps - scene.sensor_vy_mps;
        const double x = s.x_m + rvx * t_s;
        const double y = s.y_m + rvy * t_s;
        const double z = s.z_m;
        const double range = std::sqrt(x * x + y * y + z * z);
        Target t;
        t.range_m = range;
        t.azimuth_deg = std::atan2(-y, x) / kDegToRad;
        t.elevation_deg = std::asin(z / range) / kDegToRad;
        t.velocity_mps = (x * rvx + y * rvy) / range;
        t.amplitude = s.amplitude;
        seen.push_back({t, (x * s.vx_mps + y * s.vy_mps) / range});
    }
    return seen;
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
        const double azimuth = count == 1 ? 0.0 : -max_azimuth_deg + 2 * max_azimuth_deg * i / (count - 1);
        // Stepping 37 range slots from one azimuth to the next keeps azimuth neighbours apart in range.
        const int slot = int((long(i) * 37) % count);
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
    r.alpha_deg = std::asin(r.vs_y / (-direction * r.speed)) / kDegToRad;
    return r;
}

}  // namespace kelvaro::recording
