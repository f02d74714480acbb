// Feeds arbitrary bytes to every reader of the mmWave configuration file as the file's content.
// Nothing may read or write past a line, key or value buffer, and no reader may write outside its
// record: each record sits between guard words that must come back unchanged.

#include "config/mmwave_config_file.h"
#include "config/mmwave_config_parser.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr std::uint64_t kGuard = 0x5A5A5A5A5A5A5A5Aull;

template <typename T>
struct Guarded {
    std::uint64_t before = kGuard;
    T record{};
    std::uint64_t after = kGuard;

    void check() const
    {
        if (before != kGuard || after != kGuard) {
            std::abort();
        }
    }
};

template <typename T, typename Read>
void readGuarded(Read read)
{
    Guarded<T> guarded;
    read(guarded.record);
    guarded.check();
}

void readEverySection()
{
    readGuarded<GlobalSettings>([](auto& r) { readGlobalSettings(r); });
    readGuarded<ChannelConfig>([](auto& r) {
        readChannelConfig(r, 2);
        if (r.cascading != 2) {
            std::abort();
        }
    });
    readGuarded<AdcOutConfig>([](auto& r) { readAdcOutConfig(r); });
    readGuarded<DataFormatConfig>([](auto& r) { readDataFormatConfig(r); });
    readGuarded<LowPowerConfig>([](auto& r) { readLowPowerConfig(r); });
    readGuarded<DataPathConfig>([](auto& r) { readDataPathConfig(r); });
    readGuarded<DataPathClockConfig>([](auto& r) { readDataPathClockConfig(r); });
    readGuarded<HsiClockConfig>([](auto& r) { readHsiClockConfig(r); });
    readGuarded<Csi2LaneConfig>([](auto& r) { readCsi2LaneConfig(r); });
    readGuarded<ProfileConfig[4]>([](auto& r) { readProfileConfig(r, 4); });
    readGuarded<ChirpConfig[14]>([](auto& r) { readChirpConfig(r, 14); });
    readGuarded<FrameConfig>([](auto& r) { readFrameConfig(r); });
    readGuarded<AdvFrameConfig>([](auto& r) { readAdvFrameConfig(r); });
    readGuarded<ContModeConfig>([](auto& r) { readContModeConfig(r); });
    readGuarded<DynChirpConfig>([](auto& r) { readDynChirpConfig(r); });
    readGuarded<ProgFilterConfig>([](auto& r) { readProgFilterConfig(r); });
    readGuarded<AdvChirpConfig>([](auto& r) { readAdvChirpConfig(r); });
    for (int section = 0; section <= static_cast<int>(AdvChirpLutSectionId::Tx2PhShiftConfig); ++section) {
        readGuarded<AdvChirpLutSection>(
            [section](auto& r) { readAdvChirpLutSection(static_cast<AdvChirpLutSectionId>(section), r); });
    }
    std::uint8_t crcType = 0;
    std::uint32_t ackTimeout = 0;
    readCrcSettings(crcType, ackTimeout);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An anonymous in-memory file: the readers open the configuration by path.
    const int file = memfd_create("mmwave_config", 0);
    if (file < 0 || write(file, data, size) != static_cast<ssize_t>(size)) {
        std::abort();
    }
    if (openConfigFile("/proc/self/fd/" + std::to_string(file)) != 0) {
        std::abort();
    }
    readEverySection();
    closeConfigFile();
    close(file);
    return 0;
}
