/*
 * Brings one raw frame into d_raw and passes it to runSignalChain together with the time it stands
 * for. processFrame chooses the source from the configuration: a raw file, the grabber, or direct
 * reads of the capture devices. The two frameFromFile overloads take successive frames from a
 * stream the caller keeps open, stamped with the current time or with a line of a second stream. A
 * frame that is not complete never reaches the signal chain.
 */
#include "gpu/capture_device_reads.h"
#include "gpu/radar_processor.h"
#include "gpu/raw_frame_stream.h"

#include <Poco/Format.h>

#include <cstdlib>
#include <string>

namespace {

using Clock = std::chrono::system_clock;
constexpr std::size_t kFrameSamples = kDeviceSlots * kDeviceBlockSamples;

// A timestamps line is one number: what a line holds beyond this is skipped without being kept.
constexpr std::size_t kTimestampLineChars = 256;

// Reads one whole frame straight into the managed raw buffer.
bool readWholeFrame(std::istream& raw, uint32_t* frame)
{
    raw.read(reinterpret_cast<char*>(frame), kRawFrameBytes);
    return raw.gcount() == static_cast<std::streamsize>(kRawFrameBytes);
}

std::string readTimestampLine(std::istream& timestamps)
{
    std::string line;
    for (int ch = timestamps.get(); ch != std::char_traits<char>::eof() && ch != '\n'; ch = timestamps.get()) {
        if (line.size() < kTimestampLineChars) {
            line += static_cast<char>(ch);
        }
    }
    return line;
}

}  // namespace

int RadarProcessor::processFrame()
{
    const auto t0 = Clock::now();
    Clock::time_point frame_time;
    int status = 0;
    auto& config = app.config();

    if (config.getBool("read_file")) {
        const std::string path = config.getString("rawfile");
        RawFrameStream file;
        file.open(path);
        if (!file.is_open()) {
            logger->error(Poco::format("Unable to open raw data file: %s", path));
            status = -4;
        } else {
            file.read(reinterpret_cast<char*>(d_raw), kRawFrameBytes);
            // Counts whole samples, so stray bytes at the end do not count: 10 bytes read make 2
            // samples.
            const std::size_t read = static_cast<std::size_t>(file.gcount()) / sizeof(uint32_t);
            // A frame from the raw file is stamped with the moment it was read, not with the time
            // it was recorded.
            frame_time = Clock::now();
            file.close();
            if (read < kFrameSamples) {
                logger->error(Poco::format("Cannot read raw data: %d != %d", static_cast<int>(read),
                                           static_cast<int>(kFrameSamples)));
                status = -5;
            }
        }
    } else if (!config.getBool("disable_v4l")) {
        const FrameSetResult result = grabber.getFrame(d_raw);
        if (!result.ok) {
            logger->error("ERR: grabbing frames failed");
            status = -1;
        }
        // The frame is as old as its earliest device read.
        frame_time = Clock::now();
        for (const FrameInfo& frame : result.frames) {
            // The search starts from the current time, so a read can only move the stamp back:
            // reads 5, 12 and 8 ms ago give a stamp 12 ms old.
            if (frame.read_time < frame_time) {
                frame_time = frame.read_time;
            }
        }
    } else {
        const CaptureDeviceRead read = readCaptureDevices(capture_devices, d_raw);
        if (!read.opened) {
            logger->error("Error opening AWR device(s)");
            // Leaves at once, while the other failures set a status and pass through the common
            // error message at the end.
            return -2;
        }
        frame_time = Clock::now();
        for (long samples : read.samples) {
            if (samples != static_cast<long>(kDeviceBlockSamples)) {
                logger->error(Poco::format("bytes != dev_framelen (%d, %d, %d, %d) - %ld",
                                           static_cast<int>(read.samples[0]), static_cast<int>(read.samples[1]),
                                           static_cast<int>(read.samples[2]), static_cast<int>(read.samples[3]),
                                           static_cast<long>(kDeviceBlockSamples)));
                status = -3;
                // One message already lists the counts of all four devices, so the first short
                // block ends the check.
                break;
            }
        }
    }

    const auto t1 = Clock::now();
    const long read_ms = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(t1 - t0).count());
    if (status == 0) {
        logger->debug(Poco::format("Frame %u read time: %ldms", frame_counter, read_ms));
        return runSignalChain(d_raw, frame_time);
    }
    logger->error(Poco::format("Error getting frameset: %d", status));
    return status;
}

int RadarProcessor::frameFromFile(std::istream& raw)
{
    // Ends quietly at the end of the stream, before d_raw is touched. A cut-off last frame is
    // caught by the read below and gives the same -1.
    if (raw.peek() == std::char_traits<char>::eof()) {
        return -1;
    }
    if (!readWholeFrame(raw, d_raw)) {
        return -1;
    }
    return runSignalChain(d_raw, Clock::now());
}

int RadarProcessor::frameFromFile(std::istream& raw, std::istream& timestamps)
{
    // The line is taken before the frame, so both streams move on by one entry per call and stay
    // paired.
    const std::string line = readTimestampLine(timestamps);
    // The line is a count of nanoseconds since the clock's epoch; a line that does not start with
    // a number gives 0, the epoch itself.
    const unsigned long ns = std::strtoul(line.c_str(), nullptr, 10);
    const Clock::time_point frame_time{std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(ns))};
    if (!readWholeFrame(raw, d_raw)) {
        return -1;
    }
    return runSignalChain(d_raw, frame_time);
}
