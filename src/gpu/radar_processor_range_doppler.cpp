/*
 * Takes a raw frame through the first part of the chain: split into channels, FFT, square law, and
 * a sum over the channels. The steps are queued on streams[0], whose order makes each one wait for
 * the one before. Each has its own block, so its StageScope ends before the next begins, and
 * timing and dumps belong to one step.
 */
#include "frame_stage_scope.h"
#include "gpu/chain_launches.h"
#include "gpu/radar_processor.h"
#include "utils/cuda_check.h"

#include <Poco/Format.h>

void RadarProcessor::runRangeDoppler(uint32_t* raw, const FrameSettings& s)
{
    cudaStream_t stream0 = streams[0];
    {
        StageScope step(*this, s, "FrameToChannels");
        launchFrameToChannels(frame_grid, block_size, stream0, raw, d_bank, d_hann_window, d_peakval);
        step.printTime("Remap", true);
        step.dump("log/debug-%d-pre.bin", d_bank, complex_frame_size);
    }
    {
        StageScope step(*this, s, "Channel FFT");
        // Binds the plan to the same stream; otherwise the FFT would not be ordered by it after
        // the kernel that fills d_bank.
        CHECK_CUDA(cufftSetStream(ch_fft_plan, stream0));
        // The transform runs in place, so the channel data from before the FFT can only be dumped
        // in the step above.
        CHECK_CUDA(cufftExecC2C(ch_fft_plan, d_bank, d_bank, CUFFT_FORWARD));
        if (s.debug_timing) {
            const float ms = step.stop(false);
            logger->debug(Poco::format("Time for processing %u fft loops of size (%u,%u) = %fms", channels, rows, cols,
                                       static_cast<double>(ms)));
        }
        step.dump("log/debug-%d-post-fft-shift.bin", d_fft, complex_frame_size);
    }
    {
        StageScope step(*this, s, "Square Law");
        launchSquareLawDetector(frame_grid, block_size, stream0, d_fft, d_square_law);
        step.printTime("SquareLaw", true);
        step.dump("log/debug-%d-square-law.bin", d_square_law, frame_size);
    }
    {
        StageScope step(*this, s, "Channel Sum");
        launchChannelSum(channel_grid, block_size, stream0, d_channel_sum, d_square_law, channels, channel_length);
        step.printTime("ChannelSum", true);
        step.dump("log/debug-%d-channel-sum.bin", d_channel_sum, channel_size);
    }
}
