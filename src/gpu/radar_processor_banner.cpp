/*
 * Logs the build time, the launch grids and the properties of the CUDA devices. The grids come
 * from members that setDimensions fills, so it has to run first for them to be meaningful.
 */
#include "gpu/radar_processor.h"
#include "utils/cuda_check.h"

#include <Poco/Format.h>

void RadarProcessor::printBanner()
{
    // The compiler inserts the time at which this source was compiled, so a build that only
    // recompiles other sources keeps the old stamp.
    const std::string built = std::string("Built on ") + __DATE__ + " at " + __TIME__;
    int count = 0;
    CHECK_CUDA(cudaGetDeviceCount(&count));

    const std::string stars(68, '*');
    logger->information(stars);
    logger->information("*** Kelvaro Roadway Guard Sensing (RGS) Radar Platform ***");
    logger->information(stars);
    logger->information(built);
    logger->information("GPU Configuration:");
    logger->information(Poco::format("\tGPU Grids\t\t\t [%u,%u,%u] - [%u,%u,%u]", channel_grid.x, channel_grid.y,
                                     channel_grid.z, frame_grid.x, frame_grid.y, frame_grid.z));
    logger->information(Poco::format("\tComputed Block Size\t\t [%u,%u,%u]", block_size.x, block_size.y, block_size.z));

    unsigned int flags = 0;
    // These flags belong to the current device, whereas the loop below lists every device the
    // runtime reports.
    CHECK_CUDA(cudaGetDeviceFlags(&flags));
    logger->information(Poco::format("\tDevice Flags\t\t\t 0x%x", flags));

    for (int i = 0; i < count; ++i) {
        cudaDeviceProp prop;
        CHECK_CUDA(cudaGetDeviceProperties(&prop, i));
        logger->information(Poco::format("\tCUDA Device %d Name\t\t %s", i, std::string(prop.name)));
        logger->information(Poco::format("\t - Compute Capability\t\t %d.%d", prop.major, prop.minor));
        logger->information(Poco::format("\t - Warp Size\t\t\t %d", prop.warpSize));
        logger->information(Poco::format("\t - Max Threads per Block\t %d", prop.maxThreadsPerBlock));
        // Poco::format checks each argument against its specifier; the cast makes the size_t
        // property the unsigned long that %lu expects.
        logger->information(
            Poco::format("\t - Shared Mem Per Block\t\t %lu", static_cast<unsigned long>(prop.sharedMemPerBlock)));
        logger->information(
            Poco::format("\t - Total Global Mem\t\t %lu", static_cast<unsigned long>(prop.totalGlobalMem)));
    }
}
