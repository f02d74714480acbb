/*
 * Estimates the sensor's own velocity from the detections of one frame and uses it to give each
 * detection a velocity over ground. Points that pass the filters are clustered by azimuth and
 * radial velocity, one cluster is taken as the static scene, and a solve fits the sensor velocity
 * to it. The result can pass through a median history and be converted to vehicle motion. Host and
 * device steps alternate on shared managed buffers, which is why device synchronization separates
 * them. Results land in frame_metadata, h_detections and h_polar_results.
 */
#include "frame_stage_scope.h"
#include "gpu/chain_launches.h"
#include "gpu/dbscan.h"
#include "gpu/radar_processor.h"
#include "gpu/sensor_velocity_solve.h"
#include "gpu/speed_median_history.h"
#include "kernels/angle_helpers.h"
#include "utils/angle_units.h"
#include "utils/cuda_check.h"
#include "utils/stopwatch.h"

#include <Poco/Format.h>

#include <algorithm>
#include <cmath>

namespace {

// Keys of the correction, read on every call so that a changed value takes effect with the next frame.
struct CorrectionSettings {
    bool debug_timing;
    bool replay_mode;
    bool range_filter;
    float range_filter_min;
    bool snr_filter;
    float snr_thresh_outlier_det;
    // Counted against all detections of the frame, before any filter; below it the SNR filter
    // stays off.
    int snr_thresh_min_points;
    // Magnitude below which a radial velocity counts as static.
    float radial_velocity_limit;
    // Largest share of static points among the kept ones, as a fraction, with which the correction
    // still runs.
    float static_points_limit;
    int min_points_to_cluster;
    // Number of kept points from which the dense minimum replaces the sparse one.
    int dbscan_points_thresh;
    int min_points_dbscan_sparse;
    int min_points_dbscan_dense;
    float eps_dbscan;
    // 0 takes the cluster with the most points, 1 the one with the widest azimuth span.
    int cluster_select;
    int min_cluster_to_pinv2;
    int max_clusters;
    bool median_filter;
    bool extrinsics;
    float axle_to_radar_x;
    float axle_to_radar_y;
    float radar_mount_angle;
};

// The values are matched to the fields by position only, so both lists must change together: two
// swapped settings of one type would still compile. A missing key makes Poco throw.
CorrectionSettings readCorrectionSettings(const Poco::Util::AbstractConfiguration& config)
{
    auto getFloat = [&](const char* key) { return static_cast<float>(config.getDouble(key)); };
    return {config.getBool("debug_timing"),
            config.getBool("replay_mode"),
            config.getBool("rvc_range_filter"),
            getFloat("rvc_range_filter_min"),
            config.getBool("rvc_snr_filter"),
            getFloat("rvc_snr_thresh_outlier_det"),
            config.getInt("rvc_snr_thresh_min_points"),
            getFloat("rvc_radial_velocity_limit"),
            getFloat("rvc_static_points_limit"),
            config.getInt("rvc_min_points_to_cluster"),
            config.getInt("rvc_dbscan_points_thresh"),
            config.getInt("rvc_min_points_dbscan_sparse"),
            config.getInt("rvc_min_points_dbscan_dense"),
            getFloat("rvc_eps_dbscan"),
            config.getInt("rvc_cluster_select"),
            config.getInt("rvc_min_cluster_to_pinv2"),
            config.getInt("rvc_max_clusters"),
            config.getBool("rvc_median_filter"),
            config.getBool("rvc_extrinsics"),
            getFloat("car_axle_to_radar_x"),
            getFloat("car_axle_to_radar_y"),
            getFloat("car_radar_mount_angle")};
}

// The detections the range and SNR filters keep, listed in `kept`, and how their radial velocities split.
struct KeptPoints {
    // Number of entries written to `kept`.
    uint32_t m = 0;
    int positive = 0;
    int non_positive = 0;
    // Overlaps the two counts above: a static point is also positive or non-positive.
    int statics = 0;
};

// Writes indexes into `detections`, not copies, in ascending order; `kept` needs room for
// num_detections entries. The same indexes serve the host and the device array, since both hold
// the records in one order.
KeptPoints keepPoints(const detection* detections, int num_detections, const CorrectionSettings& s, bool snr_filter,
                      int* kept)
{
    KeptPoints k;
    for (int i = 0; i < num_detections; ++i) {
        const detection& d = detections[i];
        if (s.range_filter && d.range < s.range_filter_min) {
            continue;
        }
        if (snr_filter && d.snr < s.snr_thresh_outlier_det) {
            continue;
        }
        kept[k.m++] = i;
        if (d.velocity > 0.0f) {
            ++k.positive;
        } else {
            ++k.non_positive;
        }
        // Both bounds are exclusive: with a limit of 0.5, a velocity of -0.4 is static and 0.5 is
        // not.
        if (-s.radial_velocity_limit < d.velocity && d.velocity < s.radial_velocity_limit) {
            ++k.statics;
        }
    }
    return k;
}

// Covariance of (azimuth, radial velocity) over the kept points, row-major.
void covariance(const detection* detections, const int* kept, uint32_t m, float* cov)
{
    float sum_a = 0.0f;
    float sum_v = 0.0f;
    for (uint32_t j = 0; j < m; ++j) {
        sum_a += detections[kept[j]].azimuth;
        sum_v += detections[kept[j]].velocity;
    }
    const float mean_a = sum_a / static_cast<float>(m);
    const float mean_v = sum_v / static_cast<float>(m);
    float aa = 0.0f;
    float av = 0.0f;
    float va = 0.0f;
    float vv = 0.0f;
    for (uint32_t j = 0; j < m; ++j) {
        const float da = detections[kept[j]].azimuth - mean_a;
        const float dv = detections[kept[j]].velocity - mean_v;
        aa += da * da;
        av += da * dv;
        va += dv * da;
        vv += dv * dv;
    }
    // Sample covariance, so m must be at least 2. Points (10, 1) and (20, 3) have means 15 and 2
    // and give 50, 10, 10, 2.
    const float dof = static_cast<float>(m - 1);
    cov[0] = aa / dof;
    cov[1] = av / dof;
    cov[2] = va / dof;
    cov[3] = vv / dof;
}

// Stands for the static scene when DBSCAN found none: the solve rejects a cluster without members.
const cluster kNoCluster{};

// Index of the cluster taken as the static scene; ties keep the earlier cluster.
int selectCluster(const cluster* clusters, int count, int rule, Poco::Logger& logger)
{
    // Also the result for an empty list, so the caller has to check the count before using the
    // index.
    int selected = 0;
    if (rule == 0) {
        uint32_t most = 0;
        for (int i = 0; i < count; ++i) {
            if (clusters[i].num_points > most) {
                most = clusters[i].num_points;
                selected = i;
            }
        }
    } else if (rule == 1) {
        float widest = 0.0f;
        for (int i = 0; i < count; ++i) {
            // With 12 points over 10 degrees in one cluster and 8 points over 40 degrees in
            // another, this rule picks the second and rule 0 the first.
            const float span = clusters[i].max_azimuth - clusters[i].min_azimuth;
            if (span > widest) {
                widest = span;
                selected = i;
            }
        }
    } else if (rule == 2) {
        logger.error(Poco::format("Unimplemented cluster selection option: %d", rule));
    } else {
        logger.error(Poco::format("Unknown cluster selection option: %d", rule));
    }
    return selected;
}

}  // namespace

void RadarProcessor::correctVelocities(uint32_t n, const FrameSettings& s)
{
    StageScope stage(*this, s, "Radar Velocity Correction");
    // convertDetections leaves clears queued on other streams, d_clusters among them; one
    // finishing late would wipe the clusters found below.
    CHECK_CUDA(cudaDeviceSynchronize());
    runVelocityCorrection(static_cast<int>(n), &streams[0]);
    stage.printTime("RadarVelCorr", true);
}

// Needs h_detections as convertDetections leaves it. Returns 0 when the velocities were corrected,
// -1 when a check stopped the correction, or the status of a failed solve; in the last two cases
// the ground velocities stay as convertDetections set them.
int RadarProcessor::runVelocityCorrection(int num_detections, cudaStream_t* stream)
{
    Stopwatch watch;
    const CorrectionSettings s = readCorrectionSettings(app.config());
    auto startTiming = [&]() {
        if (s.debug_timing) {
            watch.start();
        }
    };
    auto stopTiming = [&](const char* label) {
        if (s.debug_timing) {
            watch.stop();
            watch.print(label);
        }
    };

    // With a minimum of 20, a frame of 15 detections keeps its weak points too.
    const bool snr_filter = s.snr_filter && num_detections >= s.snr_thresh_min_points;
    int* filtered = d_rvc_filtered;
    CHECK_CUDA(cudaMemset(filtered, 0, detection_limit * sizeof(int)));
    const KeptPoints kept = keepPoints(h_detections, num_detections, s, snr_filter, filtered);
    const uint32_t m = kept.m;
    // The frame's row describes this frame also when the correction stops early: what a step
    // that did not run would have written is 0.
    frame_metadata.num_static_points = kept.statics;
    frame_metadata.num_clusters = 0;
    frame_metadata.vs_x = 0.0f;
    frame_metadata.vs_y = 0.0f;
    frame_metadata.vs_xy_mag = 0.0f;
    frame_metadata.vs_alpha = 0.0f;
    frame_metadata.car_velocity = 0.0f;
    frame_metadata.car_yaw_rate = 0.0f;
    frame_metadata.car_turn_radius = 0.0f;

    // m is at most detection_limit: compared as int, like the keys.
    const int kept_points = static_cast<int>(m);
    // Reaching the minimum is not enough: with 10, ten points are skipped and eleven go on. For
    // settings of 0 or more this also keeps m from being 0 in the division below.
    if (kept_points <= s.min_points_to_cluster) {
        logger->debug("Skipping RVC: not enough points to attempt clustering");
        return -1;
    }
    // For example, 45 static points out of 60 give 0.75, which a limit of 0.7 rejects.
    const float ratio = static_cast<float>(kept.statics) / static_cast<float>(m);
    if (ratio > s.static_points_limit) {
        logger->trace(Poco::format("Skipping RVC: static points ratio (%f) > limit (%.02f)", static_cast<double>(ratio),
                                   static_cast<double>(s.static_points_limit)));
        return -1;
    }
    // Mostly approaching points: the sensor moves towards azimuth 0.
    const float direction = kept.non_positive > kept.positive ? 1.0f : -1.0f;
    const int min_points =
        kept_points < s.dbscan_points_thresh ? s.min_points_dbscan_sparse : s.min_points_dbscan_dense;

    startTiming();
    covariance(h_detections, filtered, m, d_cov);
    // Zero when the points lie on one line in azimuth and velocity, as two points do: 50 * 2 - 10
    // * 10 = 0.
    const float det = d_cov[0] * d_cov[3] - d_cov[1] * d_cov[2];
    // Inverse of a 2 x 2 matrix: swap the diagonal, negate the rest, divide by the determinant. A
    // covariance of 4, 1, 1, 2 has determinant 7 and gives 2/7, -1/7, -1/7, 4/7.
    if (det != 0.0f) {
        d_invcov[0] = d_cov[3] / det;
        d_invcov[1] = -d_cov[1] / det;
        d_invcov[2] = -d_cov[2] / det;
        d_invcov[3] = d_cov[0] / det;
    }
    stopTiming("Covariance");
    if (det == 0.0f) {
        logger->error("Covariant Matrix determinant is zero - no inverse exists!");
        return -1;
    }

    startTiming();
    // Rounds up, so that 32 x 32 thread blocks cover the whole m x m distance matrix: 32 points
    // need one tile per side, 33 need two.
    const unsigned int tiles = (m + 31u) / 32u;
    launchPdist2(dim3(tiles, tiles, 1), dim3(32, 32, 1), *stream, d_detections, filtered, m, d_invcov, d_mahal);
    // The host reads the neighbour counts and d_mahal next, so the kernel has to be done.
    CHECK_CUDA(cudaDeviceSynchronize());
    // Only this field is taken over; copying whole records would overwrite the values
    // convertDetections worked out on the host.
    for (int i = 0; i < num_detections; ++i) {
        h_detections[i].neighbours = d_detections[i].neighbours;
    }
    stopTiming("pdist2");

    startTiming();
    // The distances are scaled by the inverse covariance, so eps is not in degrees or metres per
    // second. The limit must not exceed the number of records allocateBuffers reserved in
    // d_clusters.
    const int num_clusters =
        dbscan({h_detections, filtered, d_mahal, m}, min_points, s.eps_dbscan, d_clusters, s.max_clusters);
    frame_metadata.num_clusters = num_clusters;
    stopTiming("DBSCAN");

    const int selected = selectCluster(d_clusters, num_clusters, s.cluster_select, *logger);

    startTiming();
    const SolveBuffers solve{d_vandermonde, d_coeff, d_work, d_lwork, d_info, stream};
    const cluster& scene = num_clusters > 0 ? d_clusters[selected] : kNoCluster;
    const int solved =
        pinv2(scene, h_detections, solve, s.min_cluster_to_pinv2, solve_scratch, frame_metadata, *logger);
    // Comes before the status check, so that device work is finished on the failing path too.
    CHECK_CUDA(cudaDeviceSynchronize());
    stopTiming("pinv2");
    if (solved != 0) {
        return solved;
    }

    SolvedVelocity v{frame_metadata.vs_x, frame_metadata.vs_y, 0.0f, 0.0f, direction};
    v.speed = std::sqrt(v.vs_x * v.vs_x + v.vs_y * v.vs_y);
    // A sensor at rest has no direction of motion. The clamp keeps a speed rounded below its
    // component (in the subnormal range) from giving no angle at all.
    if (v.speed > 0.0f) {
        // With direction 1, vs_x 4 and vs_y 3 the speed is 5 and the angle asin(3 / -5), about
        // -36.9 degrees. At speed 0 the angle keeps its initial 0.
        v.angle = radiansToDegrees(std::asin(std::clamp(v.vs_y / (-direction * v.speed), -1.0f, 1.0f)));
    }
    // The median frame's velocity is taken whole: its angle only describes the motion together with
    // its own direction, which flips from frame to frame when the sensor moves sideways.
    if (s.median_filter) {
        // Speed and angle must be set before this call. Frames that stopped earlier do not reach
        // it and add nothing to the history.
        speedMedianHistory().filter(v);
    }
    // Written back because the ground velocities below read the components from here and have to
    // use the filtered ones.
    frame_metadata.vs_x = v.vs_x;
    frame_metadata.vs_y = v.vs_y;
    frame_metadata.vs_xy_mag = v.speed;
    frame_metadata.vs_alpha = v.angle;
    logger->information(Poco::format("Sensor velocity magnitude / angle:     %10.06f / %10.06f (X:%10.06f, Y:%10.06f)",
                                     static_cast<double>(v.speed), static_cast<double>(v.angle),
                                     static_cast<double>(frame_metadata.vs_x),
                                     static_cast<double>(frame_metadata.vs_y)));

    if (s.extrinsics) {
        // The sign is turned and the angle wrapped to a full circle: a mount angle of 30 degrees
        // becomes 330.
        const float mount = radiansToDegrees(wrapTo2Pi(degreesToRadians(-s.radar_mount_angle)));
        const float theta = trigRadians(v.angle + mount);
        const float lx = s.axle_to_radar_x;
        const float ly = s.axle_to_radar_y;
        // Divides by lx, for which checkMeasures refuses 0 when the correction and the extrinsics
        // are both on. With theta 30 degrees, ly 0, speed 10 and direction 1 the result is 8.66.
        frame_metadata.car_velocity = (std::cos(theta) - (ly / lx) * std::sin(theta)) * v.speed * v.direction;
        frame_metadata.car_yaw_rate = std::sin(theta) / lx * v.speed;
        // At theta 0 a moving car has yaw rate 0, and the floating-point division gives an
        // infinite radius.
        frame_metadata.car_turn_radius = frame_metadata.car_velocity / frame_metadata.car_yaw_rate;
        if (s.replay_mode) {
            logger->debug(Poco::format("Car velocity / yaw rate / turn radius: %10.06f / %10.06f / %10.06f",
                                       static_cast<double>(frame_metadata.car_velocity),
                                       static_cast<double>(frame_metadata.car_yaw_rate),
                                       static_cast<double>(frame_metadata.car_turn_radius)));
        }
    }

    // Radial velocity over ground: the measured one plus what the sensor's own motion takes off it,
    // with the signs of the model the solve fitted, so that a static point comes out near 0.
    startTiming();
    // Runs over all detections, including those the filters left out of the fit.
    for (int i = 0; i < num_detections; ++i) {
        detection& d = h_detections[i];
        // Undoes the negated azimuth in y, so phi is the detection's azimuth in radians.
        const float phi = -std::atan2(d.y, d.x);
        // Straight ahead, with vs_x 5 and vs_y 0, a static point measured at -5 comes out at 0,
        // and a target measured at 3 at 8.
        const float g = d.velocity + std::cos(phi) * frame_metadata.vs_x + std::sin(phi) * frame_metadata.vs_y;
        d.ground_velocity = g;
        // publishDetections sends this array, not h_detections, so both need the new value.
        h_polar_results[i].ground_velocity = g;
    }
    stopTiming("gnd_vel");
    CHECK_CUDA(cudaStreamSynchronize(*stream));
    return 0;
}
