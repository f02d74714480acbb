/*
 * Reduces a table of virtual channel positions to one channel for each distinct horizontal
 * position in the azimuth row. Channels at height 0 are collected with their positions, sorted and
 * stripped of repeats, and their numbers go to az_idxs from the lowest position up. Channels at
 * other heights are merely counted for the log.
 */
#include "gpu/radar_processor.h"
#include "kernels/chain_geometry.h"
#include "virtual_array_layout.h"

#include <Poco/Format.h>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

// layout must hold rows_ * cols_ entries and az_idxs needs room for kAzimuthElements.
void RadarProcessor::configureVirtualArray(const int (*layout)[2], unsigned int* az_idxs, int rows_, int cols_)
{
    const int n = rows_ * cols_;
    std::vector<std::pair<int, unsigned int>> azimuth;  // (horizontal position, channel)
    int elevation_count = 0;
    for (int i = 0; i < n; ++i) {
        if (layout[i][1] == 0) {
            azimuth.emplace_back(layout[i][0], static_cast<unsigned int>(i));
        } else {
            ++elevation_count;
        }
    }
    const int azimuth_count = static_cast<int>(azimuth.size());

    if (!app.config().getBool("silent")) {
        Poco::Logger& cpu_logger = Poco::Logger::get("CpuKernelLogger");
        cpu_logger.information("Radar Cascade Configuration:");
        cpu_logger.information(Poco::format("\tAzimuth Elements\t\t %d", azimuth_count));
        cpu_logger.information(Poco::format("\tElevation Elements\t\t %d", elevation_count));
        cpu_logger.information(Poco::format("\tAz + El Elements\t\t %d", azimuth_count + elevation_count));
        cpu_logger.information(Poco::format("\tChannels\t\t\t %u\n", static_cast<unsigned int>(n)));
    }

    // Where two channels share a position the lower channel feeds it: stable sort, first of each run.
    std::stable_sort(azimuth.begin(), azimuth.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    int written = 0;
    for (std::size_t i = 0; i < azimuth.size(); ++i) {
        // In virtual_array_layout, channels 7 and 16 both sit at position 7, so channel 7 is kept.
        if (i > 0 && azimuth[i].first == azimuth[i - 1].first) {
            continue;
        }
        if (written < kAzimuthElements) {
            az_idxs[written] = azimuth[i].second;
        }
        // Counts past the capacity too, so the message below reports the true number of positions.
        ++written;
    }
    if (written != kAzimuthElements) {
        std::fprintf(stderr, "Computed Azmithal Array size: %d differs expecation: %d\n", written, kAzimuthElements);
    }
}
