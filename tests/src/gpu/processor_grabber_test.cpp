// RadarProcessor with the frame grabber as its live source, on fake capture devices: when the
// grabber runs, and what a frame request gives when no set is accepted.

#include "gpu/radar_processor.h"
#include "support/captured_log.h"
#include "support/fake_capture_rig.h"
#include "support/scratch_directory.h"
#include "test_application.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using Keys = std::vector<std::pair<std::string, std::string>>;

// The shared rig serves the test with working devices; the table test builds a new one for each
// case so that its request counts start from zero.
class ProcessorGrabber : public testing::Test {
protected:
    ScratchDirectory scratch;
    FakeCaptureRig rig;
};

TEST_F(ProcessorGrabber, RunsOnlyForLiveCaptureAndOnlyWithAllFourDevices)
{
    struct Case {
        const char* name;
        Keys keys;
        int status;
        std::size_t opens;
        const char* error;
    };
    // The same device is refused in all three cases. Only the first, with live capture on, may
    // notice; the other two must initialize without asking for a device.
    const Case cases[] = {
        {"a device missing", {}, -4, 3, "Cannot open /dev/awr3 device!\n"},
        {"direct reads", {{"disable_v4l", "true"}}, 0, 0, nullptr},
        {"raw file", {{"read_file", "true"}}, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeCaptureRig devices;
        devices.refuse("/dev/awr3");
        Keys keys = c.keys;
        keys.emplace_back("peakval", KELVARO_PEAKVAL_FILE);
        TestApplication app(keys);
        RadarProcessor processor(app, captureDevices(), devices.factory());
        testing::internal::CaptureStderr();
        EXPECT_EQ(processor.initialize(), c.status);
        const std::string errors = testing::internal::GetCapturedStderr();
        // The check works both ways: an expected message must be present, and where none is
        // expected the words "Cannot open" must be absent.
        EXPECT_EQ(errors.find(c.error != nullptr ? c.error : "Cannot open") != std::string::npos, c.error != nullptr)
            << errors;
        EXPECT_EQ(devices.requests().size(), c.opens);
        // No device may stay open after a failed start, including those opened before the refusal.
        EXPECT_EQ(devices.openCount(), 0);
        if (c.status == 0) {
            EXPECT_EQ(processor.shutdown(), 0);
        }
    }
}

// Devices that deliver nothing: every request waits about a second, then fails with its messages.
TEST_F(ProcessorGrabber, WithoutAnAcceptedSetEveryFrameFailsAfterAboutASecond)
{
    TestApplication app(Keys{{"peakval", KELVARO_PEAKVAL_FILE}});
    RadarProcessor processor(app, captureDevices(), rig.factory());
    ASSERT_EQ(processor.initialize(), 0);
    EXPECT_EQ(rig.openCount(), 4);
    // Capture begins after initialize(), so the list below holds messages from the two frame
    // requests only.
    CapturedLog log("RadarProcessor");
    for (int frame = 0; frame < 2; ++frame) {
        const auto before = std::chrono::steady_clock::now();
        EXPECT_EQ(processor.processFrame(), -1);
        // Only the lower bound is tested, so a slow machine cannot fail it; the steady clock
        // ignores changes to the system time.
        EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
    }
    // The same pair of messages for both frames shows that one failed request neither blocks nor
    // silences the next.
    const std::vector<std::string> expected = {"ERR: grabbing frames failed", "Error getting frameset: -1",
                                               "ERR: grabbing frames failed", "Error getting frameset: -1"};
    EXPECT_EQ(log.messages(), expected);
    EXPECT_EQ(processor.shutdown(), 0);
    // Shutdown leaves all four devices open, so code that needs them released must destroy the
    // processor.
    EXPECT_EQ(rig.openCount(), 4) << "the devices close with the processor";
}

}  // namespace
