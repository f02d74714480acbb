#pragma once
// The two frame loops of dsp_server, over any processor with processFrame and frameFromFile.

#include "gpu/raw_frame_stream.h"
#include "server/replay_list.h"
#include "server/running_flag.h"
#include "utils/regular_file_stream.h"

#include <Poco/File.h>
#include <Poco/Format.h>
#include <Poco/Logger.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

inline void countFrame(uint64_t& frame_count, int num_frames)
{
    ++frame_count;
    if (num_frames >= 1 && frame_count >= static_cast<uint64_t>(num_frames)) {
        running.store(false);
    }
}

// About one frame period: how long the live loop waits after a failed acquisition, so that a
// lasting fault (a device gone) is retried at the frame rate rather than as fast as it fails.
constexpr std::chrono::milliseconds kAcquisitionRetryDelay{100};

// Live: a failed frame is logged and the next one attempted; every attempt counts.
template <typename Processor>
void runLiveLoop(Processor& processor, int num_frames, Poco::Logger& logger)
{
    uint64_t frame_count = 0;
    while (running.load()) {
        const int status = processor.processFrame();
        if (status != 0) {
            logger.information(Poco::format("Error processing radar frame: %d", status));
        }
        countFrame(frame_count, num_frames);
        if (status != 0) {
            waitWhileRunning(kAcquisitionRetryDelay);
        }
    }
}

// Peeks without consuming: true when the stream still holds a character for the next line.
inline bool hasAnotherLine(std::istream& in)
{
    return in.peek() != std::char_traits<char>::eof();
}

// Replay: -1 ends a file, any other failure ends the whole replay. The frame limit counts across
// files. A file that does not open is reported and skipped; returns how many did not open.
// frameFromFile reads a frame with one read of the raw stream, so when it returns -1 the stream's
// gcount is what the file held beyond its last whole frame.
template <typename Processor>
std::size_t runReplayLoop(Processor& processor, const ReplayList& files, int num_frames, Poco::Logger& logger)
{
    uint64_t frame_count = 0;
    std::size_t unopened = 0;
    RawFrameStream raw;
    RegularFileStream timestamps;
    for (const auto& path : files) {
        raw.close();
        timestamps.close();
        if (!running.load()) {
            break;
        }
        logger.information("Processing file: " + path);
        raw.clear();
        raw.open(path);
        if (!raw.is_open()) {
            logger.error("Unable to open raw data file: " + path);
            ++unopened;
            continue;
        }
        const std::string companion = timestampsPathFor(path);
        timestamps.clear();
        if (Poco::File(companion).exists()) {
            // One that is no regular file (a FIFO, a device) is not read: it could block or never end.
            timestamps.open(companion);
            if (timestamps.is_open()) {
                logger.information("Using timestamps file: " + companion);
            } else {
                logger.warning("Unable to open timestamps file: " + companion + ", frame times taken from the clock");
            }
        } else {
            logger.information("No timestamps file found");
        }
        // Frames past the end of a short timestamps file get time 0; said once per file.
        bool short_timestamps_reported = false;
        for (uint64_t file_frame = 1; running.load(); ++file_frame) {
            const bool stamped = timestamps.is_open() && hasAnotherLine(timestamps);
            const int status =
                timestamps.is_open() ? processor.frameFromFile(raw, timestamps) : processor.frameFromFile(raw);
            if (status == -1) {
                // Only an end met at the file's first read, with nothing read and no read error,
                // shows that it holds nothing: a failed read also gets nothing.
                if (file_frame == 1 && raw.gcount() == 0 && !raw.bad()) {
                    logger.warning("Raw data file " + path + " is empty: it holds no frame");
                } else if (raw.gcount() > 0) {
                    logger.warning("Raw data file " + path + " ends in a partial frame: " +
                                   std::to_string(raw.gcount()) + " bytes not processed");
                }
                break;
            }
            if (timestamps.is_open() && !stamped && !short_timestamps_reported) {
                logger.warning("Timestamps file " + companion + " has no line for frame " + std::to_string(file_frame) +
                               " of " + path + ": its time is 0, as for every later frame of the file");
                short_timestamps_reported = true;
            }
            if (status != 0) {
                logger.information(Poco::format("Error processing radar frame: %d", status));
                running.store(false);
            }
            countFrame(frame_count, num_frames);
        }
    }
    raw.close();
    timestamps.close();
    return unopened;
}
