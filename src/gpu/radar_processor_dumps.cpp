/*
 * Saves intermediate buffers of the chain as raw binary files for debugging. Device buffers are
 * copied through host memory after a full device wait, then written by one shared routine that
 * reports open and write errors. Failures are logged and the frame carries on, since the dump
 * methods ignore the returned status. The files have no header, so a reader must know the element
 * type and shape.
 */
#include "gpu/radar_processor.h"
#include "kernels/chain_geometry.h"
#include "utils/cuda_check.h"

#include <Poco/Format.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

// The buffer is read with a plain memcpy, so it must be memory the host can access. The wait lets
// queued kernels finish writing first.
void RadarProcessor::saveDeviceBuffer(const std::string& name, const void* buffer, uint32_t bytes)
{
    CHECK_CUDA(cudaDeviceSynchronize());
    // The nothrow form returns null when memory runs out, which turns a failed dump into a log
    // line instead of an exception.
    std::unique_ptr<char[]> block(new (std::nothrow) char[bytes]);
    if (!block) {
        logger->error("Error allocating memory to save binary data");
        return;
    }
    std::memcpy(block.get(), buffer, bytes);
    writeBinaryFile(name, block.get(), bytes);
}

int RadarProcessor::writeBinaryFile(const std::string& name, const void* data, uint32_t bytes)
{
    std::ofstream out(name, std::ios::out | std::ios::binary | std::ios::trunc);
    if (!out.is_open()) {
        logger->error(Poco::format("Unable to write to %s", name));
        return -1;
    }
    out.write(static_cast<const char*>(data), bytes);
    // Closing flushes the buffered bytes, so the failure test has to come after it.
    out.close();
    if (out.fail()) {
        // A full disk shows only here: the open succeeded, the bytes did not all land.
        logger->error(Poco::format("Error writing %s: the file is incomplete", name));
        return -1;
    }
    return 0;
}

// Sorts the first count records by id but writes all detection_limit slots, so the file size does
// not vary with the frame. The count must not exceed detection_limit.
void RadarProcessor::saveDetectionsDump(const std::string& name, uint32_t count)
{
    // A sorted copy: the angle chain still needs the records in compaction order.
    std::vector<detection> sorted(d_detections, d_detections + detection_limit);
    std::sort(sorted.begin(), sorted.begin() + count,
              [](const detection& a, const detection& b) { return a.id < b.id; });
    writeBinaryFile(name, sorted.data(), detection_limit * static_cast<uint32_t>(sizeof(detection)));
}

// Writes nine files per detection, each preceded by a device wait. The num_el_fft argument must
// match the value the plans were built with.
void RadarProcessor::saveDetectionDumps(uint32_t count, int num_el_fft)
{
    const uint32_t row = kAngleFftSize * sizeof(cufftComplex);
    const uint32_t el_rows = kHypotheses * static_cast<uint32_t>(num_el_fft);
    for (uint32_t i = 0; i < count; ++i) {
        const detection& d = d_detections[i];
        auto name = [&](const char* what) {
            // Poco's %s expects a std::string, so the character pointer is wrapped.
            return Poco::format("log/debug-%d-%s-r%d-d%d.bin", static_cast<int>(frame_counter), std::string(what),
                                d.range_idx, d.doppler_idx);
        };
        const std::size_t az_offset = static_cast<std::size_t>(i) * kHypotheses * kAngleFftSize;
        // If el_rows were 4, detection 3 would start 12 rows into the buffer.
        const std::size_t el_offset = static_cast<std::size_t>(i) * el_rows * kAngleFftSize;
        saveDeviceBuffer(name("dc-bin-vals"), d_dc_bin_vals + static_cast<std::size_t>(i) * kHypotheses * channels,
                         kHypotheses * channels * static_cast<uint32_t>(sizeof(cufftComplex)));
        saveDeviceBuffer(name("az"), d_az_pre + az_offset, kHypotheses * row);
        saveDeviceBuffer(name("az-hann"), d_az_hann + az_offset, kHypotheses * row);
        saveDeviceBuffer(name("az-fft"), d_az_fft + az_offset, kHypotheses * row);
        saveDeviceBuffer(name("az-max"), d_az_fft_max + kHypotheses * i, kHypotheses * sizeof(float));
        saveDeviceBuffer(name("el"), d_el_pre + el_offset, el_rows * row);
        saveDeviceBuffer(name("el-fft"), d_el_fft + el_offset, el_rows * row);
        // The sum has one row per hypothesis, so it shares the azimuth offset, counted here in
        // floats.
        saveDeviceBuffer(name("el-sum"), d_el_fft_sum + az_offset, kHypotheses * kAngleFftSize * sizeof(float));
        saveDeviceBuffer(name("el-max"), d_el_fft_max + kHypotheses * i, kHypotheses * sizeof(float));
    }
}
