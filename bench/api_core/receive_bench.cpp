// Receive-side throughput of the point-cloud library.
// Run: cmake --build build --target api_core_bench && build/bench/api_core/api_core_bench
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "kelvaro_radar_api_core/kelvaro_radar_api_core.h"

namespace {

constexpr uint16_t kPointsPerDatagram = 60;
constexpr uint16_t kDatagramsPerFrame = 10;
constexpr uint16_t kPointsPerFrame = kPointsPerDatagram * kDatagramsPerFrame;

// Builds one packet of 24 header bytes and 60 points of six floats, 24 + 24 * 60 = 1464 bytes. The
// setters go through raw pointers, so the vector has to have its full size first.
std::vector<uint8_t> datagram(uint32_t frame, uint16_t position)
{
    std::vector<uint8_t> d(24 + 24 * kPointsPerDatagram);
    kelvaro_set_protocol_field_uint16_t(&d[0], kelvaro_packet_type_radar_point_cloud);
    kelvaro_set_protocol_field_uint16_t(&d[2], KELVARO__RADAR_POINT_CLOUD_PROTOCOL_VERSION);
    kelvaro_set_protocol_field_uint32_t(&d[4], frame);
    kelvaro_set_protocol_field_uint64_t(&d[8], 1700000000000000000ull);
    kelvaro_set_protocol_field_uint16_t(&d[16], position);
    kelvaro_set_protocol_field_uint16_t(&d[18], kPointsPerFrame);
    kelvaro_set_protocol_field_uint16_t(&d[20], kPointsPerDatagram);
    kelvaro_set_protocol_field_uint16_t(&d[22], kelvaro_radar_mode_long_range);
    // 360 floats in all; the last starts at 24 + 4 * 359 = 1460 and ends exactly at the buffer's
    // end.
    for (size_t i = 0; i < kPointsPerDatagram * 6u; ++i)
        kelvaro_set_protocol_field_float(&d[24 + 4 * i], static_cast<float>(i));
    return d;
}

// Rewrites bytes 4 to 7 in place, so the timed loops renumber a frame without rebuilding its
// points.
void frameIndex(std::vector<uint8_t>& d, uint32_t frame)
{
    kelvaro_set_protocol_field_uint32_t(&d[4], frame);
}

// The cast requires user_data to point to a uint64_t that outlives the packet calls; both
// benchmarks hand in their local total.
void onCloud(const kelvaro_radar_point_cloud* cloud, kelvaro_radar_point_cloud_api_context* context)
{
    *static_cast<uint64_t*>(context->user_data) += cloud->num_points_received;
}

void BM_ReceiveInOrder(benchmark::State& state)
{
    std::unique_ptr<kelvaro_radar_point_cloud_api_context> context(new kelvaro_radar_point_cloud_api_context);
    uint64_t delivered = 0;
    kelvaro_init_radar_point_cloud_api_context(onCloud, &delivered, context.get());
    auto d = datagram(1, 1);
    uint32_t frame = 1;
    for (auto _ : state) {
        // The increment comes first, so the first frame sent is 2 and each iteration has a new
        // number.
        frameIndex(d, ++frame);
        // The same bytes go in ten times: 10 * 60 points match the 600 the header announces for
        // the frame.
        for (int i = 0; i < kDatagramsPerFrame; ++i)
            benchmark::DoNotOptimize(
                kelvaro_handle_possible_radar_point_cloud_packet_multi(context.get(), 1, d.data(), d.size()));
    }
    // Counts the points that reached the callback, not those sent, so it has to follow the loop.
    state.SetItemsProcessed(static_cast<int64_t>(delivered));
}
BENCHMARK(BM_ReceiveInOrder);

// Two frames of one radar in flight at once, across an array of four contexts for four radars.
void BM_ReceiveInterleaved(benchmark::State& state)
{
    constexpr size_t kRadars = 4;
    std::unique_ptr<kelvaro_radar_point_cloud_api_context[]> contexts(
        new kelvaro_radar_point_cloud_api_context[kRadars]);
    uint64_t delivered = 0;
    kelvaro_init_radar_point_cloud_api_contexts(onCloud, &delivered, contexts.get(), kRadars);
    std::vector<std::vector<uint8_t>> odd, even;
    for (uint16_t r = 0; r < kRadars; ++r) {
        // Position r, 0 to 3, is what tells the four radars' datagrams apart.
        odd.push_back(datagram(1, r));
        even.push_back(datagram(2, r));
    }
    uint32_t frame = 1;
    for (auto _ : state) {
        // A step of two keeps the pair's numbers unused: 3 and 4 first, then 5 and 6.
        frame += 2;
        for (size_t r = 0; r < kRadars; ++r) {
            frameIndex(odd[r], frame);
            frameIndex(even[r], frame + 1);
        }
        // The datagram index is the outer loop, so each radar's two frames grow side by side, and
        // one iteration sends 4 * 2 * 600 = 4800 points.
        for (int i = 0; i < kDatagramsPerFrame; ++i)
            for (size_t r = 0; r < kRadars; ++r) {
                benchmark::DoNotOptimize(kelvaro_handle_possible_radar_point_cloud_packet_multi(
                    contexts.get(), kRadars, odd[r].data(), odd[r].size()));
                benchmark::DoNotOptimize(kelvaro_handle_possible_radar_point_cloud_packet_multi(
                    contexts.get(), kRadars, even[r].data(), even[r].size()));
            }
    }
    state.SetItemsProcessed(static_cast<int64_t>(delivered));
}
BENCHMARK(BM_ReceiveInterleaved);

}  // namespace

BENCHMARK_MAIN();
