/*
 * Covers the start-up log and the file output of the radar chain: a banner with build time and GPU
 * properties, two CSV streams, and binary dumps of buffers. The typed dump overloads only supply a
 * byte count and pass on to the general one, which waits for the device, copies the data and hands
 * the copy to the file writer. The CSV streams are members, given their header line as they are
 * opened. File errors are logged here and not thrown.
 */
#include "cuda_check.h"
#include "radar_processor.h"

#include <Poco/Format.h>

#include <cstring>
#include <memory>
#include <new>

void RadarProcessor::printBanner()
{
    // The macros hold the time this source was compiled, so a rebuild that leaves it untouched
    // keeps the old stamp.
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
    logger->information(
        Poco::format("\tComputed Block Size\t\t [%u,%u,%u]", block_size.x, block_size.y, block_size.z));

    unsigned int flags = 0;
    CHECK_CUDA(cudaGetDeviceFlags(&flags));
    logger->information(Poco::format("\tDevice Flags\t\t\t 0x%x", flags));

    for (int i = 0; i < count; ++i) {
        cudaDeviceProp prop;
        CHECK_CUDA(cudaGetDeviceProperties(&prop, i));
        logger->information(Poco::format("\tCUDA Device %d Name\t\t %s", i, std::string(prop.name)));
        logger->information(Poco::format("\t - Compute Capability\t\t %d.%d", prop.major, prop.minor));
        logger->information(Poco::format("\t - Warp Size\t\t\t %d", prop.warpSize));
        logger->information(Poco::format("\t - Max Threads per Block\t %d", prop.maxThreadsPerBlock));
        // Poco::format checks an argument's type against its specifier at run time, so the size_t
        // value is cast to the exact type that %lu expects.
        logger->information(Poco::format("\t - Shared Mem Per Block\t\t %lu", static_cast<unsigned long>(prop.sharedMemPerBlock)));
        logger->information(Poco::format("\t - Total Global Mem\t\t %lu", static_cast<unsigned long>(prop.totalGlobalMem)));
    }
}

int RadarProcessor::openCsvFiles()
{
    auto& config = app.config();
    if (!config.getBool("csv")) {
        return 0;
    }
    struct CsvFile {
        // A reference, so that opening through the list below opens the member stream itself.
        std::ofstream& stream;
        std::string path;
        const char* header;
    };
    CsvFile files[] = {
        {frames_csv, config.getString("frames_fname"),
         "Frame_Number,Radar_Serial_Number,Range_Mode,Range_Bin_Size_m,Num_Detections,Num_Static_Points,"
         "Num_Clusters,vs_x,vs_y,vs_xy_mag,vs_alpha,Car_Velocity,Car_Yaw_Rate,Car_Turn_Radius,Timestamp"},
        {detections_csv, config.getString("detections_fname"),
         "Frame,Range (m),Velocity (m/s),Ground Velocity (m/s),X Position (m),Y Position (m),Z Position (m),"
         "SNR (dB),Azimuth (deg),Elevation (deg),Range Idx,Doppler Idx,Velocity Idx,Azimuth Idx,Elevation Idx,"
         "Cluster Number"},
    };
    for (auto& file : files) {
        file.stream.open(file.path, std::ios::out | std::ios::trunc);
        if (!file.stream.is_open()) {
            logger->error(Poco::format("Cannot open CSV file: %s", file.path));
            // Only this file is given up: the loop still tries the other one, and the function
            // returns 0 either way.
            continue;
        }
        file.stream << file.header << std::endl;
    }
    return 0;
}

int RadarProcessor::closeCsvFiles()
{
    // Closing a stream that was never opened would set its failbit; the check makes the call
    // harmless when CSV output is off or on a second call.
    if (frames_csv.is_open()) {
        frames_csv.close();
    }
    if (detections_csv.is_open()) {
        detections_csv.close();
    }
    return 0;
}

void RadarProcessor::saveDeviceBuffer(const std::string& name, const void* buffer, uint32_t bytes)
{
    // Kernels already queued may still be writing the buffer; without this wait the dump could mix
    // old and new data.
    CHECK_CUDA(cudaDeviceSynchronize());
    std::unique_ptr<char[]> block(new (std::nothrow) char[bytes]);
    if (!block) {
        logger->error("Error allocating memory to save binary data");
        return;
    }
    // A plain host copy needs a pointer the host can read, which the managed buffers from
    // allocateBuffers are.
    std::memcpy(block.get(), buffer, bytes);
    writeBinaryFile(name, block.get(), bytes);
}

void RadarProcessor::saveDeviceBuffer(const std::string& name, const uint32_t* raw)
{
    saveDeviceBuffer(name, raw, frame_size);
}

void RadarProcessor::saveDeviceBuffer(const std::string& name, const cufftComplex* frame)
{
    saveDeviceBuffer(name, frame, complex_frame_size);
}

int RadarProcessor::writeBinaryFile(const std::string& name, const void* data, uint32_t bytes)
{
    std::ofstream out(name, std::ios::out | std::ios::binary | std::ios::trunc);
    if (!out.is_open()) {
        logger->error(Poco::format("Unable to write to %s", name));
        return -1;
    }
    out.write(static_cast<const char*>(data), bytes);
    // Closing writes out what the stream still holds in its own buffer, so the failure check has
    // to come after it.
    out.close();
    if (out.fail()) {
        // A full disk shows only here: the open succeeded, the bytes did not all land.
        logger->error(Poco::format("Error writing %s: the file is incomplete", name));
        return -1;
    }
    return 0;
}
