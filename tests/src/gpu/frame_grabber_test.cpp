// The frame grabber on four fake capture devices: which sets it accepts, what it reports, what it
// hands to the GPU buffer, and that it always stops.

#include "gpu/frame_grabber.h"
#include "gpu_api/gpu_api.h"
#include "support/fake_capture_rig.h"

#include "gpu_host/failure_injection.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using std::chrono::steady_clock;
// Samples in one set over the four slots. The short read test expects 6291456 bytes from a device,
// which is 1572864 four-byte samples, so a set comes to 6291456 samples.
constexpr std::size_t kSetSamples = static_cast<std::size_t>(kDeviceSlots) * kDeviceBlockSamples;
using Slots = std::array<uint16_t, kDeviceSlots>;

// Set n: every sample of slot s holds 100 n + s.
FakeFrameSet numberedSet(uint32_t n)
{
    FakeFrameSet set;
    for (uint32_t s = 0; s < kDeviceSlots; ++s) {
        // The value carries both numbers: slot 2 of set 7 holds 702, where 702 / 100 gives the set
        // and 702 % 100 the slot. This works as long as slot numbers stay below 100.
        set[s] = fakeFrame(100 * n + s, kDeviceBlockSamples);
    }
    return set;
}

bool uniform(const uint32_t* samples, uint32_t value)
{
    // Reads exactly one device block, so the pointer must be the start of a block, as block()
    // returns it.
    return std::all_of(samples, samples + kDeviceBlockSamples, [value](uint32_t v) { return v == value; });
}

// Samples of GPU memory, pinned or managed as the processor allocates them.
class GpuSamples {
public:
    GpuSamples(std::size_t count, bool pinned) : pinned_(pinned)
    {
        const cudaError_t status = pinned ? cudaHostAlloc(&samples_, count * sizeof(uint32_t), 7)
                                          : cudaMallocManaged(&samples_, count * sizeof(uint32_t), 1);
        // A throw here leaves the constructor unfinished, so the destructor does not run and
        // nothing is freed that was never allocated.
        if (status != cudaSuccess) {
            throw std::runtime_error("cannot allocate test buffer");
        }
        // The zeros matter to the tests: a rejected set is recognised by a GPU buffer that still
        // holds 0.
        std::fill(samples_, samples_ + count, 0u);
    }
    // Memory must go back through the call that matches its allocation, which is why pinned_ is
    // kept for the whole lifetime.
    ~GpuSamples() { pinned_ ? cudaFreeHost(samples_) : cudaFree(samples_); }
    // The object owns its memory; a copy would free the same pointer a second time.
    GpuSamples(const GpuSamples&) = delete;
    GpuSamples& operator=(const GpuSamples&) = delete;

    uint32_t* data() const { return samples_; }
    uint32_t operator[](std::size_t i) const { return samples_[i]; }

private:
    uint32_t* samples_ = nullptr;
    bool pinned_;
};

const uint32_t* block(const GpuSamples& frame, uint32_t slot)
{
    return frame.data() + static_cast<std::size_t>(slot) * kDeviceBlockSamples;
}

// Four fake devices, the pinned double buffer, the GPU frame buffer and the grabber over them.
struct Capture {
    // Members are destroyed in reverse order, so the grabber goes first, while the buffers and the
    // rig it was given still exist. Keep it last.
    FakeCaptureRig rig;
    // Room for two sets. The first set read lands in the first half, as the wait cycle test
    // checks.
    GpuSamples buffer{2 * kSetSamples, true};
    GpuSamples d_raw{kSetSamples, false};
    FrameGrabber grabber{rig.factory()};

    void start()
    {
        // A failed ASSERT leaves only this function: the grabber is then not started, but the
        // calling test goes on.
        ASSERT_TRUE(grabber.init(buffer.data(), kCaptureWidth, kCaptureHeight));
        grabber.start();
    }

    // Asks for a frame until the first set has been read, accepted or not; a reader that polls a
    // silent device takes over five seconds.
    FrameSetResult firstSet()
    {
        FrameSetResult result;
        for (int attempt = 0; attempt < 12; ++attempt) {
            result = grabber.getFrame(d_raw.data());
            // A rejected set has ok false but still carries a data pointer for the devices that
            // were read. A result with neither means that no set has come yet, so the loop asks
            // again; after twelve attempts the last result is returned as it is.
            if (result.ok || std::any_of(result.frames.begin(), result.frames.end(),
                                         [](const FrameInfo& f) { return f.data != nullptr; })) {
                break;
            }
        }
        return result;
    }
};

TEST(Grabber, OpensTheFourDevicesInSlotOrderForCapture)
{
    Capture capture;
    ASSERT_TRUE(capture.grabber.init(capture.buffer.data(), kCaptureWidth, kCaptureHeight));
    EXPECT_EQ(capture.rig.openCount(), 4);
    // Slot order differs from the numbers in the names: slot 0 is awr4, slot 1 awr1, slot 2 awr3
    // and slot 3 awr2. The block order in the GPU buffer follows the slots.
    const char* paths[] = {"/dev/awr4", "/dev/awr1", "/dev/awr3", "/dev/awr2"};
    // Must be fatal, since the loop below indexes the requests.
    ASSERT_EQ(capture.rig.requests().size(), 4u);
    for (uint32_t s = 0; s < kDeviceSlots; ++s) {
        const V4L2DeviceParameters& p = capture.rig.requests()[s];
        EXPECT_EQ(p.device_name, paths[s]);
        EXPECT_EQ(p.format, 0x42474752u) << "8-bit Bayer RGGB";
        EXPECT_EQ(p.width, 4096u);
        EXPECT_EQ(p.height, 1536u);
        EXPECT_EQ(p.fps, 0u);
        EXPECT_FALSE(p.verbose);
        EXPECT_EQ(p.open_flags, O_RDWR | O_NONBLOCK);
    }
}

TEST(Grabber, ADeviceThatDoesNotOpenIsNamedAndNoDeviceStaysOpen)
{
    // The number is the device's place in the opening order, so it is also the count of open
    // requests made up to and including the refused one.
    const std::pair<const char*, std::size_t> cases[] = {{"/dev/awr4", 1}, {"/dev/awr3", 3}, {"/dev/awr2", 4}};
    for (const auto& [path, attempts] : cases) {
        SCOPED_TRACE(path);
        Capture capture;
        capture.rig.refuse(path);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(capture.grabber.init(capture.buffer.data(), kCaptureWidth, kCaptureHeight));
        // Compared whole, so the message must be the only output on standard error.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string("Cannot open ") + path + " device!\n");
        EXPECT_EQ(capture.rig.requests().size(), attempts) << "no device is tried after the failed one";
        // For awr3 two devices were already open when the third was refused; they must have been
        // closed again.
        EXPECT_EQ(capture.rig.openCount(), 0);
        // Without its devices the grabber starts no thread: a frame request just times out.
        capture.grabber.start();
        EXPECT_FALSE(capture.grabber.getFrame(capture.d_raw.data()).ok);
        capture.grabber.stop();
    }
}

struct WaitCase {
    // Also becomes the test name suffix, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    Slots wait_cycles;
    bool accepted;
};

// GoogleTest finds this overload through the namespace of WaitCase, and so prints the case name
// instead of the raw bytes of the struct.
void PrintTo(const WaitCase& c, std::ostream* os)
{
    *os << c.name;
}

class GrabberWaitCycles : public testing::TestWithParam<WaitCase> {};

// The readers of a set must have waited alike (spread below 5) and not too long (below 5000).
TEST_P(GrabberWaitCycles, DecideWhetherTheSetIsAccepted)
{
    const WaitCase& c = GetParam();
    Capture capture;
    // Delivered before the start, so that this is the first set the readers find.
    capture.rig.deliver(numberedSet(7), c.wait_cycles);
    capture.start();
    const FrameSetResult result = capture.firstSet();

    EXPECT_EQ(result.ok, c.accepted);
    ASSERT_EQ(result.frames.size(), 4u);
    for (uint32_t s = 0; s < kDeviceSlots; ++s) {
        SCOPED_TRACE(s);
        const FrameInfo& frame = result.frames[s];
        EXPECT_EQ(frame.wait_cycles, c.wait_cycles[s]);
        EXPECT_EQ(frame.data, block(capture.buffer, s)) << "the first set fills the first half";
        EXPECT_NE(frame.read_time.time_since_epoch().count(), 0);
        // An accepted set puts 700 to 703 in the four blocks. A rejected one must leave the zeros
        // from the allocation, although its entries above still report where the data was read to.
        EXPECT_TRUE(uniform(block(capture.d_raw, s), c.accepted ? 700 + s : 0));
    }
    if (c.accepted) {
        EXPECT_FALSE(capture.grabber.getFrame(capture.d_raw.data()).ok) << "a set is handed out once";
    }
}

// Each pair straddles one limit. Spreads of 4 and 5 lie on either side of the first; 4999 and 5000
// have a spread of 0, so only the length of the wait can decide them.
INSTANTIATE_TEST_SUITE_P(Sets, GrabberWaitCycles,
                         testing::Values(WaitCase{"spread_4", {0, 2, 4, 1}, true},
                                         WaitCase{"spread_5", {0, 5, 0, 0}, false},
                                         WaitCase{"all_4999", {4999, 4999, 4999, 4999}, true},
                                         WaitCase{"all_5000", {5000, 5000, 5000, 5000}, false}),
                         [](const testing::TestParamInfo<WaitCase>& info) { return info.param.name; });

// A set whose devices deliver too far apart is rejected, which a loaded machine can cause now and
// then; the accepted ones must reach the GPU buffer whole, each one once.
TEST(Grabber, SetsAtTenFramesPerSecondReachTheGpuBufferWholeAndOnce)
{
    Capture capture;
    // Declared after capture and therefore destroyed before it, so the feeder is gone before the
    // rig it delivers to.
    FakeCaptureFeeder feeder(capture.rig, [](uint64_t n) { return numberedSet(static_cast<uint32_t>(n)); });
    capture.start();
    uint32_t previous = 0;
    int accepted = 0;
    // Twelve attempts for six accepted sets leave room for six that time out or are rejected.
    for (int attempt = 0; attempt < 12 && accepted < 6; ++attempt) {
        SCOPED_TRACE(attempt);
        const FrameSetResult result = capture.grabber.getFrame(capture.d_raw.data());
        if (!result.ok) {
            continue;
        }
        ++accepted;
        // Undoes the numbering of numberedSet: the first sample of slot 0 is 100 n, so 300 means
        // set 3. As previous starts at 0, the first accepted set must be number 1 or later.
        const uint32_t set = capture.d_raw[0] / 100;
        EXPECT_GT(set, previous) << "every call gets a newer set";
        previous = set;
        for (uint32_t s = 0; s < kDeviceSlots; ++s) {
            const uint32_t first = block(capture.d_raw, s)[0];
            EXPECT_EQ(first % 100, s) << "blocks in slot order";
            EXPECT_TRUE(uniform(block(capture.d_raw, s), first)) << "a block copied while it was written";
            EXPECT_NE(result.frames[s].data, nullptr);
        }
    }
    EXPECT_EQ(accepted, 6);
}

struct FailedReadCase {
    const char* name;
    std::function<void(FakeCaptureRig&)> arrange;
    std::string message;
    uint16_t wait_cycles;  // of the failed device, slot 2
};

// A failed read is reported on standard error, marks its entry failed and rejects the set.
TEST(Grabber, AFailedReadIsReportedAndItsSetRejected)
{
    const FailedReadCase cases[] = {
        {"silent device",
         [](FakeCaptureRig& rig) {
             // A null frame makes slot 2 the silent device while the other three deliver normally.
             rig.deliver({numberedSet(1)[0], numberedSet(1)[1], nullptr, numberedSet(1)[3]});
         },
         "Cannot read from device - reached max allowed wait cycles=5000\n", 5001},
        {"short read",
         [](FakeCaptureRig& rig) {
             FakeFrameSet set = numberedSet(1);
             // 250 samples of four bytes are the 1000 bytes in the message; the expected 6291456
             // are 4096 x 1536 pixels of one byte.
             set[2] = fakeFrame(3, 250);
             rig.deliver(set);
         },
         "Cannot read from device - bytes read=1000, expected=6291456\n", 0},
        {"failing readiness test",
         [](FakeCaptureRig& rig) {
             // The set delivered next is complete, so only the readiness test can make slot 2
             // fail.
             rig.slot(2).failReadiness();
             rig.deliver(numberedSet(1));
         },
         "Cannot read from device - readiness test failed: Input/output error\n", 0},
    };
    for (const FailedReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        Capture capture;
        c.arrange(capture.rig);
        // Redirected before the start, so that messages from the reader threads are caught from
        // the first one on.
        testing::internal::CaptureStderr();
        capture.start();
        const FrameSetResult result = capture.firstSet();
        // The threads must have ended before the captured text is taken, or a late message could
        // be missed.
        capture.grabber.stop();
        const std::string errors = testing::internal::GetCapturedStderr();

        EXPECT_FALSE(result.ok);
        // Searched for rather than compared, because later sets may add further messages before
        // the stop.
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
        ASSERT_EQ(result.frames.size(), 4u);
        EXPECT_EQ(result.frames[2].data, nullptr);
        EXPECT_EQ(result.frames[2].wait_cycles, c.wait_cycles);
        EXPECT_EQ(result.frames[2].read_time.time_since_epoch().count(), 0);
        // A neighbour's successful read is still reported, yet the next check shows that its
        // samples did not reach the GPU buffer either.
        EXPECT_NE(result.frames[1].data, nullptr);
        EXPECT_TRUE(uniform(block(capture.d_raw, 1), 0)) << "nothing copied";
    }
}

// A device whose readiness test keeps failing gets one test per set, and a set at most every frame
// period, instead of keeping its reader and the collector spinning.
TEST(Grabber, AFailingReadinessTestIsNotRetriedWithoutPause)
{
    Capture capture;
    capture.rig.slot(0).failReadiness();
    testing::internal::CaptureStderr();
    capture.start();  // 3 seconds
    capture.grabber.stop();
    const std::string errors = testing::internal::GetCapturedStderr();
    // At ten sets a second, three seconds come to about 30 tests, well under the bound; a loop
    // without a pause would exceed it at once.
    EXPECT_LT(capture.rig.slot(0).readinessTests(), 100u);
    EXPECT_LT(std::count(errors.begin(), errors.end(), '\n'), 50);
}

TEST(Grabber, StopJoinsEveryThreadWithinASecondWhenDevicesHaveGoneSilent)
{
    // A 1 marks a slot that delivers, a 0 one that stays silent.
    const std::pair<const char*, Slots> cases[] = {{"one silent", {1, 1, 0, 1}}, {"all silent", {0, 0, 0, 0}}};
    for (const auto& [name, delivering] : cases) {
        SCOPED_TRACE(name);
        Capture capture;
        std::unique_ptr<FakeCaptureFeeder> feeder;
        // The init-capture copies the structured binding into the lambda, since C++17 does not let
        // a binding be captured by its plain name.
        feeder = std::make_unique<FakeCaptureFeeder>(capture.rig, [delivering = delivering](uint64_t n) {
            FakeFrameSet set = numberedSet(static_cast<uint32_t>(n));
            for (uint32_t s = 0; s < kDeviceSlots; ++s) {
                if (delivering[s] == 0) {
                    set[s] = nullptr;
                }
            }
            return set;
        });
        testing::internal::CaptureStderr();
        capture.start();
        // Taken after the start, so only the stop is timed. Polling a silent device to its end
        // takes over five seconds, so passing means that stop cuts the poll short.
        const auto before = steady_clock::now();
        capture.grabber.stop();
        const auto took = steady_clock::now() - before;
        testing::internal::GetCapturedStderr();
        EXPECT_LT(took, std::chrono::seconds(1));
    }
}

TEST(GrabberDeathTest, AFailedCopyToTheGpuEndsTheProcess)
{
    // This style runs the test binary anew for the child process, which therefore does not inherit
    // threads or GPU state from a fork of the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The failure is armed inside the statement, so it exists only in the child and the parent's
    // later tests are unaffected. It must come before the capture starts copying.
    EXPECT_EXIT(
        {
            gpu_host::failCall("cudaMemcpy", 1, 1);
            Capture capture;
            capture.rig.deliver(numberedSet(1));
            capture.start();
            capture.firstSet();
        },
        testing::ExitedWithCode(1),
        "CUDA error at src/gpu/frame_grabber\\.cpp:[0-9]+ code=1\\(cudaErrorInvalidValue\\) "
        "\"cudaMemcpy\\(d_raw, raw, _complex_samples_per_device_frame \\* _number_of_devices \\* "
        "sizeof\\(uint32_t\\), cudaMemcpyHostToDevice\\)\" \n");
}

}  // namespace
