#pragma once
// The two frame loops of dsp_server, over any processor with processFrame and frameFromFile.

#include "replay_list.h"
#include "running_flag.h"

#include <Poco/File.h>
#include <Poco/Format.h>
#include <Poco/Logger.h>

#include <cstdint>
#include <fstream>

inline void countFrame(uint64_t& frame_count, int num_frames)
{
    ++frame_count;
    if (num_frames >= 1 && frame_count >= static_cast<uint64_t>(num_frames)) {
        running.store(false);
    }
}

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
    }
}

// Replay: -1 ends a file, any other failure ends the whole replay. The frame limit counts across
// files.
template <typename Processor>
void runReplayLoop(Processor& processor, const ReplayList& files, int num_frames, Poco::Logger& logger)
{
    uint64_t frame_count = 0;
    std::ifstream raw;
    std::ifstream timestamps;
    for (const auto& path : files) {
        raw.close();
        timestamps.close();
        if (!running.load()) {
            break;
        }
        logger.information("Processing file: " + path);
        raw.clear();
        raw.open(path, std::ios::in | std::ios::binary);
        const std::string companion = timestampsPathFor(path);
        timestamps.clear();
        if (Poco::File(companion).exists()) {
            logger.information("Using timestamps file: " + companion);
            timestamps.open(companion, std::ios::in);
        } else {
            logger.information("No timestamps file found");
        }
        while (running.load()) {
            const int status = timestamps.is_open() ? processor.frameFromFile(raw, timestamps)
                                                    : processor.frameFromFile(raw);
            if (status == -1) {
                break;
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
}
