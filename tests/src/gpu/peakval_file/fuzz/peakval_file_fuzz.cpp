// Feeds arbitrary bytes to the peak-value calibration reader as a file's content. A file either
// fails with a printable message or gives a finite, nonzero coefficient for every channel.

#include "peakval_file/peakval_file.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

constexpr unsigned int kChannels = 192;

bool printable(const std::string& text)
{
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte < 0x20 || byte > 0x7e) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    const PeakValFile file = parsePeakValFile(in, "fuzz.txt", kChannels);
    if (file.coefficients.size() != kChannels || !printable(file.error)) {
        std::abort();
    }
    for (const std::string& warning : file.warnings) {
        if (!printable(warning)) {
            std::abort();
        }
    }
    if (file.error.empty()) {
        for (const auto& c : file.coefficients) {
            if (!std::isfinite(c.real()) || !std::isfinite(c.imag()) || c == std::complex<float>(0.0f, 0.0f)) {
                std::abort();
            }
        }
    }
    return 0;
}
