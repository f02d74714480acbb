/*
 * Gives one processing stage its optional debug output: a message at the start, a time and a
 * buffer dump, each under its own setting. The watch exists only with debug_timing, so the timing
 * methods test for it and not for the setting.
 */
#include "frame_stage_scope.h"

#include "utils/cuda_check.h"

#include <Poco/Format.h>

RadarProcessor::StageScope::StageScope(RadarProcessor& processor_, const FrameSettings& settings_, const char* message)
    : processor(processor_), settings(settings_)
{
    if (settings.debug_stages) {
        processor.logger->debug(message);
    }
    if (settings.debug_timing) {
        watch.emplace();
        watch->start();
    }
}

float RadarProcessor::StageScope::stop(bool wait_stream0)
{
    if (!watch) {
        return 0.0f;
    }
    if (wait_stream0) {
        // Work on a CUDA stream runs asynchronously; without this wait the time could end before
        // the queued work does.
        CHECK_CUDA(cudaStreamSynchronize(processor.streams[0]));
    }
    return watch->stop();
}

void RadarProcessor::StageScope::printTime(const char* label, bool wait_stream0)
{
    if (watch) {
        stop(wait_stream0);
        watch->print(label);
    }
}

void RadarProcessor::StageScope::dump(const char* pattern, const void* buffer, uint32_t bytes) const
{
    if (settings.debug_save_im_data != 0) {
        processor.saveDeviceBuffer(Poco::format(pattern, static_cast<int>(processor.frame_counter)), buffer, bytes);
    }
}
