// dsp_server with four fake capture devices in place of /dev/awr1 to /dev/awr4, fed at 10 frames
// per second with the frames of a raw recording, over and over.
// Usage: fake_capture_server RECORDING.raw [dsp_server arguments...]

#include "server/radar_server.h"
#include "support/fake_capture_rig.h"

#include <Poco/Exception.h>

#include <fstream>
#include <iostream>
#include <memory>
#include <vector>

namespace {

std::vector<FakeFrameSet> readRecording(const char* path)
{
    std::vector<FakeFrameSet> sets;
    std::ifstream raw(path, std::ios::binary);
    for (;;) {
        FakeFrameSet set;
        for (auto& block : set) {
            auto samples = std::make_shared<std::vector<uint32_t>>(kDeviceBlockSamples);
            const auto bytes = static_cast<std::streamsize>(kDeviceBlockSamples * sizeof(uint32_t));
            if (!raw.read(reinterpret_cast<char*>(samples->data()), bytes)) {
                return sets;
            }
            block = std::move(samples);
        }
        sets.push_back(set);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: " << argv[0] << " RECORDING.raw [dsp_server arguments...]" << std::endl;
        return 64;
    }
    const std::vector<FakeFrameSet> sets = readRecording(argv[1]);
    if (sets.empty()) {
        std::cerr << argv[1] << ": no whole frame" << std::endl;
        return 66;
    }
    try {
        FakeCaptureRig rig;
        FakeCaptureFeeder feeder(rig, [&sets](uint64_t n) { return sets[n % sets.size()]; });
        RadarServer server(rig.factory());
        argv[1] = argv[0];
        return server.run(argc - 1, argv + 1);
    } catch (const Poco::Exception& e) {
        std::cerr << e.displayText() << std::endl;
        return Poco::Util::Application::EXIT_SOFTWARE;
    }
}
