// No V4L2 capture device exists on these machines: what opening one that is missing, or a file
// that is no capture device, gives.

#include "v4l2/v4l2_capture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <filesystem>
#include <string>

namespace {

// Counts the process's open descriptors. Walking /proc/self/fd takes a descriptor of its own,
// which is listed too, so the result is meaningful only when compared with another count made in
// the same way.
std::size_t openDescriptors()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

TEST(V4l2Capture, ADeviceThatIsMissingOrNoCaptureDeviceIsRefusedWithItsReason)
{
    TempDir dir;
    const std::string plain = dir.write("plain", "not a device");
    // The missing path fails in open itself. The plain file and /dev/null do open and are refused
    // only by the capability query, so these two cases are the ones where a descriptor has to be
    // given back.
    const std::pair<std::string, std::string> cases[] = {
        {dir.file("awr9"), dir.file("awr9") + ": open failed: No such file or directory\n"},
        {plain, plain + ": VIDIOC_QUERYCAP failed: Inappropriate ioctl for device\n"},
        {"/dev/null", "/dev/null: VIDIOC_QUERYCAP failed: Inappropriate ioctl for device\n"},
    };
    for (const auto& [path, message] : cases) {
        SCOPED_TRACE(path);
        const std::size_t before = openDescriptors();
        testing::internal::CaptureStderr();
        const auto capture = V4l2Capture::create({path, 0x42474752, 4096, 1536, 0, false, O_RDWR | O_NONBLOCK});
        EXPECT_EQ(testing::internal::GetCapturedStderr(), message);
        EXPECT_EQ(capture, nullptr);
        EXPECT_EQ(openDescriptors(), before) << "the descriptor is closed again";
    }
}

}  // namespace
