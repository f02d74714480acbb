#include "kernel_cases.h"
#include "kernels/gpu_kernels.h"
#include "pdist2_gold.h"

namespace {

// The radius the kernel works with: its device variable is never written by the host.
constexpr float kDeviceRadius = 0.25f;

Comparison runPdist2(const float inverse_covariance[4])
{
    // Seven records, five selected out of order; records 6 and 2 share azimuth and velocity, and
    // records 0 and 3 lie just inside the radius of each other.
    struct Point {
        float azimuth;
        float velocity;
    };
    const Point points[] = {{10.0f, 1.0f}, {-40.0f, 3.0f}, {5.5f, -2.0f}, {10.1f, 1.1f},
                            {70.0f, 0.0f}, {11.0f, 1.0f},  {5.5f, -2.0f}};
    std::vector<detection> detections;
    for (const Point& p : points) {
        detection d{};
        d.azimuth = p.azimuth;
        d.velocity = p.velocity;
        detections.push_back(d);
    }
    const std::vector<int> selected = {6, 0, 3, 2, 5};
    const unsigned int m = static_cast<unsigned int>(selected.size());

    cudaDeviceReset();
    std::vector<detection> device_detections = detections;
    std::vector<int> device_selected = selected;
    std::vector<float> covariance(inverse_covariance, inverse_covariance + 4);
    std::vector<float> distances(m * m, -1.0f);
    KELVARO_LAUNCH(pdist2, dim3(1, 1, 1), dim3(m, m, 1), cudaStream_t{}, device_detections.data(),
                   device_selected.data(), m, covariance.data(), distances.data());
    cudaDeviceSynchronize();

    const Pdist2Gold gold = pdist2Gold(detections, selected, inverse_covariance, kDeviceRadius);
    Comparison result;
    result.device.assign(distances.begin(), distances.end());
    result.gold.assign(gold.distances.begin(), gold.distances.end());
    for (std::size_t k = 0; k < detections.size(); ++k) {
        result.device.push_back(device_detections[k].neighbours);
        result.gold.push_back(gold.neighbours[k]);
    }
    return result;
}

}  // namespace

Comparison pdist2Identity()
{
    const float identity[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    return runPdist2(identity);
}

Comparison pdist2Weighted()
{
    const float weighted[4] = {2.0f, 0.5f, 0.3f, 1.5f};
    return runPdist2(weighted);
}

Comparison pdist2Indefinite()
{
    // Not positive definite: some quadratic forms are negative, their distances NaN, never neighbours.
    const float indefinite[4] = {1.0f, 0.0f, 0.0f, -4.0f};
    return runPdist2(indefinite);
}
