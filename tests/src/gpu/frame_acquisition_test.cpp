/*
 * Checks how a RadarProcessor obtains a raw frame, and what it returns and logs when it cannot.
 * Ordinary files in a scratch directory stand in for the four capture devices, and string streams
 * for recordings and timestamp files. Live-style and configured-file reads go through
 * processFrame, while the replay tests call frameFromFile directly and advance the same stream
 * from call to call. The tests initialize the processor before asking for frames and shut it down
 * at the end.
 */
#include "gpu/radar_processor.h"
#include "support/captured_log.h"
#include "support/scratch_directory.h"
#include "test_application.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Keys = std::vector<std::pair<std::string, std::string>>;
using Clock = std::chrono::system_clock;

constexpr std::size_t kFrameBytes = kRawFrameBytes;

// Writes count copies of value as 32-bit words in host byte order, replacing what the file held.
// The temporary stream is closed at the end of the statement, so the data is on file before the
// processor opens it.
void writeSamples(const std::string& path, std::size_t count, uint32_t value)
{
    const std::vector<uint32_t> samples(count, value);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(count * sizeof(uint32_t)));
}

// Counts the entries of /proc/self/fd, which exists on Linux. The descriptor used for the listing
// is itself counted, equally in both calls, so comparing two results stays valid.
std::size_t openDescriptors()
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{}));
}

class FrameAcquisition : public testing::Test {
protected:
    // Sets up the paths awr1 to awr4 at indices 0 to 3 without creating the files; a test that
    // reads from them writes them first.
    FrameAcquisition()
    {
        for (int k = 1; k <= 4; ++k) {
            devices[static_cast<std::size_t>(k - 1)] = (scratch.path() / ("awr" + std::to_string(k))).string();
        }
    }

    // Live capture would need the capture devices; direct reads open them only per frame.
    Keys withCalibration(Keys keys) const
    {
        keys.insert(keys.begin(), {"disable_v4l", "true"});
        keys.emplace_back("peakval", KELVARO_PEAKVAL_FILE);
        return keys;
    }

    // A fixture member, so it outlives the processors, which are local to the test bodies.
    ScratchDirectory scratch;
    CaptureDevicePaths devices;
};

// The messages are compared as a complete list in order, so an extra, missing or reordered log
// line fails the case.
struct FailureCase {
    const char* name;
    Keys keys;
    int code;
    std::vector<std::string> messages;
};

TEST_F(FrameAcquisition, EachSourceReportsItsFailureWithItsCodeAndMessages)
{
    // Ten samples are 40 bytes. The expected message counts 32-bit samples: 10 against 6291456,
    // which is the 25165824 bytes of a frame divided by 4.
    writeSamples("short.raw", 10, 1);
    for (int k = 1; k <= 4; ++k) {
        // A device's share is 1572864 samples, a quarter of a frame, so 1000 is a short read on
        // all four.
        writeSamples(devices[static_cast<std::size_t>(k - 1)], 1000, 1);
    }
    const FailureCase cases[] = {
        {"devices",
         {{"disable_v4l", "true"}},
         -3,
         {"bytes != dev_framelen (1000, 1000, 1000, 1000) - 1572864", "Error getting frameset: -3"}},
        {"missing raw file",
         {{"read_file", "true"}, {"rawfile", "missing.raw"}},
         -4,
         {"Unable to open raw data file: missing.raw", "Error getting frameset: -4"}},
        {"raw file that is a device",
         {{"read_file", "true"}, {"rawfile", "/dev/null"}},
         -4,
         {"Unable to open raw data file: /dev/null", "Error getting frameset: -4"}},
        {"short raw file",
         {{"read_file", "true"}, {"rawfile", "short.raw"}},
         -5,
         {"Cannot read raw data: 10 != 6291456", "Error getting frameset: -5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestApplication app(withCalibration(c.keys));
        RadarProcessor processor(app, devices);
        ASSERT_EQ(processor.initialize(), 0);
        {
            // Capture starts after initialize() and ends before shutdown(), so the list holds
            // nothing but what processFrame logs.
            CapturedLog log("RadarProcessor");
            EXPECT_EQ(processor.processFrame(), c.code);
            EXPECT_EQ(log.messages(), c.messages);
        }
        processor.shutdown();
    }
}

TEST_F(FrameAcquisition, AMissingDeviceClosesTheOthersAndReturnsAtOnce)
{
    devices[2] = (scratch.path() / "no-awr3").string();
    for (std::size_t k : {0u, 1u, 3u}) {
        // The files that do exist are short as well. Had the processor gone on to read them, the
        // result would be the short-read code -3 instead of -2.
        writeSamples(devices[k], 16, 1);
    }
    TestApplication app(withCalibration({{"disable_v4l", "true"}}));
    RadarProcessor processor(app, devices);
    ASSERT_EQ(processor.initialize(), 0);
    // Taken after initialize(), so descriptors that it keeps open are part of the baseline and a
    // rise can come only from the failed frame.
    const std::size_t before = openDescriptors();
    {
        CapturedLog log("RadarProcessor");
        EXPECT_EQ(processor.processFrame(), -2);
        // The exact list also shows that no "Error getting frameset" line follows here, unlike in
        // the failures above.
        EXPECT_EQ(log.messages(), std::vector<std::string>{"Error opening AWR device(s)"});
    }
    EXPECT_EQ(openDescriptors(), before);
    processor.shutdown();
}

// Device k delivers 1000 k samples of the value k: each slot shows which device filled it and how
// far, and what a short read did not reach is zero even where the previous frame left data.
TEST_F(FrameAcquisition, DirectReadsFillTheSlotsInCaptureOrderAndZeroWhatAShortReadMisses)
{
    TestApplication app(withCalibration({{"disable_v4l", "true"}}));
    RadarProcessor processor(app, devices);
    ASSERT_EQ(processor.initialize(), 0);
    for (std::size_t i = 0; i < 4; ++i) {
        // The first frame leaves 5000 samples with all bits set in each slot, longer than any read
        // of the second frame, so stale data would be visible.
        writeSamples(devices[i], 5000, 0xFFFFFFFFu);
    }
    EXPECT_EQ(processor.processFrame(), -3);
    for (uint32_t k = 1; k <= 4; ++k) {
        writeSamples(devices[k - 1], 1000 * k, k);
    }
    CapturedLog log("RadarProcessor");
    EXPECT_EQ(processor.processFrame(), -3);
    // The counts are listed in device order, 1 to 4, not in the slot order checked below.
    EXPECT_TRUE(log.contains("bytes != dev_framelen (1000, 2000, 3000, 4000) - 1572864"));

    // Indexed by slot: the first block of the frame comes from device 4, the next from device 1,
    // then 3 and 2.
    const uint32_t device_of_slot[4] = {4, 1, 3, 2};
    const uint32_t* frame = processor.rawFrame();
    for (uint32_t slot = 0; slot < 4; ++slot) {
        const uint32_t device = device_of_slot[slot];
        const uint32_t* block = frame + static_cast<std::size_t>(slot) * kDeviceBlockSamples;
        EXPECT_EQ(block[0], device) << "slot " << slot;
        // The last sample delivered and the first one missed. For device 2 these are block[1999],
        // which is 2, and block[2000], which is 0.
        EXPECT_EQ(block[1000 * device - 1], device) << "slot " << slot;
        EXPECT_EQ(block[1000 * device], 0u) << "slot " << slot;
        // The last sample the previous frame had written; the check after it covers the end of the
        // block, which neither frame reached.
        EXPECT_EQ(block[4999], 0u) << "slot " << slot;
        EXPECT_EQ(block[kDeviceBlockSamples - 1], 0u) << "slot " << slot;
    }
    processor.shutdown();
}

TEST_F(FrameAcquisition, AReplayStreamEndsAtItsLastWholeFrame)
{
    TestApplication app(withCalibration({}));
    RadarProcessor processor(app);
    ASSERT_EQ(processor.initialize(), 0);
    // One and a half frames: the first call consumes a whole frame and the second finds just half
    // of one.
    std::istringstream raw(std::string(kFrameBytes + kFrameBytes / 2, '\0'));
    const auto before = Clock::now();
    EXPECT_EQ(processor.frameFromFile(raw), 0);
    // With no timestamps stream the frame is stamped from the clock, so its time cannot lie before
    // the call.
    EXPECT_GE(processor.frameMetadata().timestamp, before);
    EXPECT_EQ(processor.frameFromFile(raw), -1) << "the half frame is not processed";
    // Asking again after the end gives the same code, so a caller may repeat the call without
    // getting a frame.
    EXPECT_EQ(processor.frameFromFile(raw), -1);
    processor.shutdown();
}

// The frame time is the number at the start of the line, after blanks, up to the first non-digit;
// past the end of the timestamps file it is 0.
TEST_F(FrameAcquisition, TimestampLinesGiveTheFrameTimeAndAShortFileGivesZero)
{
    TestApplication app(withCalibration({}));
    RadarProcessor processor(app);
    ASSERT_EQ(processor.initialize(), 0);
    // Three whole frames and 100 spare bytes against two timestamp lines: the third frame has no
    // line left, and the fourth call has no whole frame.
    std::istringstream raw(std::string(3 * kFrameBytes + 100, '\0'));
    std::istringstream timestamps("  \t1600000000123456789 frame one\n42\n");
    const Clock::time_point epoch{};

    EXPECT_EQ(processor.frameFromFile(raw, timestamps), 0);
    // All 19 digits must survive, so the value has to be parsed as a 64-bit integer; a double
    // would round the last ones.
    EXPECT_EQ(processor.frameMetadata().timestamp - epoch, std::chrono::nanoseconds(1600000000123456789LL));
    EXPECT_EQ(processor.frameFromFile(raw, timestamps), 0);
    EXPECT_EQ(processor.frameMetadata().timestamp - epoch, std::chrono::nanoseconds(42));
    EXPECT_EQ(processor.frameFromFile(raw, timestamps), 0);
    // Running out of timestamps is not an error: the frame is still processed and returns 0, with
    // the epoch as its time.
    EXPECT_EQ(processor.frameMetadata().timestamp, epoch);
    EXPECT_EQ(processor.frameFromFile(raw, timestamps), -1);
    processor.shutdown();
}

}  // namespace
