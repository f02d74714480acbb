/*
 * Checks the CRC functions against known results for widths 16, 32 and 64, and the bit reversal
 * helper on its own. crcCalculate selects a parameter set by width and leaves it selected, and
 * crcCompute then works with whatever was selected last, so the order of these calls matters.
 */
#include "crc/crc_engine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

const auto* const kCheckInput = reinterpret_cast<const std::uint8_t*>("123456789");
// Counts the nine digits without the terminating zero of the literal.
constexpr std::uint32_t kCheckLength = 9;

struct CheckCase {
    std::uint8_t requestedWidth;
    std::uint64_t check;
    std::uint64_t empty;
};

class CrcCheckValueTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CrcCheckValueTest, GivesTheCheckValueOfTheParameterSet)
{
    EXPECT_EQ(crcCalculate(kCheckInput, kCheckLength, GetParam().requestedWidth), GetParam().check);
    EXPECT_EQ(crcCalculate(nullptr, 0, GetParam().requestedWidth), GetParam().empty);
}

// Width 8 is expected to give the 64-bit results. The 16-bit set returns its start value 0xFFFF
// for empty input, while the others return 0.
INSTANTIATE_TEST_SUITE_P(Widths, CrcCheckValueTest,
                         ::testing::Values(CheckCase{32, 0xCBF43926u, 0}, CheckCase{16, 0x29B1u, 0xFFFFu},
                                           CheckCase{64, 0xE4FFBEA588933790ull, 0},
                                           CheckCase{8, 0xE4FFBEA588933790ull, 0}),
                         [](const auto& info) { return "Width" + std::to_string(info.param.requestedWidth); });

TEST(CrcEngine, ComputeUsesTheLastParameterSet)
{
    // Only one byte is processed, so the next result can match only if crcCompute starts afresh
    // and takes over nothing but the parameters.
    crcCalculate(kCheckInput, 1, 16);
    EXPECT_EQ(crcCompute(kCheckInput, kCheckLength), 0x29B1u);
    crcCalculate(kCheckInput, 1, 32);
    EXPECT_EQ(crcCompute(kCheckInput, kCheckLength), 0xCBF43926u);
}

TEST(CrcEngine, ResultFitsTheWidth)
{
    std::uint8_t data[64];
    for (std::size_t i = 0; i < sizeof data; ++i) {
        data[i] = static_cast<std::uint8_t>(i * 37 + 11);
    }
    EXPECT_LE(crcCalculate(data, sizeof data, 16), 0xFFFFu);
    EXPECT_LE(crcCalculate(data, sizeof data, 32), 0xFFFFFFFFu);
}

TEST(CrcEngine, ReflectReversesTheLowBits)
{
    EXPECT_EQ(crcReflect(0x1, 4), 0x8u);
    // Bit 0 moves to bit 31 and bits 28 to 31 move to bits 3 to 0.
    EXPECT_EQ(crcReflect(0xF0000001, 32), 0x8000000Fu);
    EXPECT_EQ(crcReflect(0x1, 64), 0x8000000000000000ull);
    EXPECT_EQ(crcReflect(0xFF01, 8), 0x80u) << "bits above the count are dropped";
}

}  // namespace
