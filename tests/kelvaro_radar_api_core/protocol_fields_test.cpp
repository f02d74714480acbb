/*
 * Checks the library's big-endian field accessors, byte-order conversions, time helpers and
 * diagnostic output. The field tests store a value into a buffer filled with guard bytes, compare
 * the whole buffer with the expected wire image and then load the value back. Floats are built and
 * compared as bit patterns, because a NaN never equals itself and -0.0 equals 0.0. The diagnostics
 * tests look first at standard error and then at the callbacks that SinkCapture installs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "kelvaro_radar_api_core/protocol_fields.h"
#include "sink_capture.h"

namespace {

// Copies the representation; a cast would convert the value, giving 1 for 1.0f instead of
// 0x3F800000.
uint32_t bitsOf(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

float floatOf(uint32_t b)
{
    float f;
    std::memcpy(&f, &b, 4);
    return f;
}

// The widest field at the largest offset used ends at 7 + 8 = 15, so 19 bytes always leave guard
// bytes behind it.
std::vector<uint8_t> guardedBuffer()
{
    return std::vector<uint8_t>(19, 0xEE);
}

// For offset 3 and two expected bytes, indices 3 and 4 are compared with them and the other 17
// must still hold 0xEE.
void expectOnlyWritten(const std::vector<uint8_t>& buf, size_t offset, const std::vector<uint8_t>& bytes)
{
    for (size_t i = 0; i < buf.size(); ++i) {
        if (i >= offset && i < offset + bytes.size())
            EXPECT_EQ(buf[i], bytes[i - offset]) << "byte " << i;
        else
            EXPECT_EQ(buf[i], 0xEE) << "neighbour byte " << i << " touched";
    }
}

TEST(ProtocolFields, IntegersAreBigEndianAtAnyOffset)
{
    // The odd offsets misalign every field wider than a byte, so an accessor that relied on
    // alignment would show up here.
    for (size_t offset : {0u, 1u, 3u, 7u}) {
        SCOPED_TRACE(offset);
        auto b = guardedBuffer();
        kelvaro_set_protocol_field_uint8_t(&b[offset], 0xA5);
        expectOnlyWritten(b, offset, {0xA5});
        EXPECT_EQ(kelvaro_get_protocol_field_uint8_t(&b[offset]), 0xA5);

        b = guardedBuffer();
        kelvaro_set_protocol_field_uint16_t(&b[offset], 0x1234);
        expectOnlyWritten(b, offset, {0x12, 0x34});
        EXPECT_EQ(kelvaro_get_protocol_field_uint16_t(&b[offset]), 0x1234);

        b = guardedBuffer();
        kelvaro_set_protocol_field_uint32_t(&b[offset], 0xDEADBEEFu);
        expectOnlyWritten(b, offset, {0xDE, 0xAD, 0xBE, 0xEF});
        EXPECT_EQ(kelvaro_get_protocol_field_uint32_t(&b[offset]), 0xDEADBEEFu);

        b = guardedBuffer();
        kelvaro_set_protocol_field_uint64_t(&b[offset], 0x0102030405060708ull);
        expectOnlyWritten(b, offset, {1, 2, 3, 4, 5, 6, 7, 8});
        EXPECT_EQ(kelvaro_get_protocol_field_uint64_t(&b[offset]), 0x0102030405060708ull);
    }
}

TEST(ProtocolFields, FloatBitPatternsSurviveStoreAndLoad)
{
    const struct {
        uint32_t bits;
        std::vector<uint8_t> wire;
    } cases[] = {
        {0x3F800000u, {0x3F, 0x80, 0x00, 0x00}},  // 1.0
        {0x80000000u, {0x80, 0x00, 0x00, 0x00}},  // -0.0
        {0x7FC00001u, {0x7F, 0xC0, 0x00, 0x01}},  // quiet NaN with payload
        {0x7F800001u, {0x7F, 0x80, 0x00, 0x01}},  // signalling NaN with payload
        {0xFF800000u, {0xFF, 0x80, 0x00, 0x00}},  // -inf
        {0x00000001u, {0x00, 0x00, 0x00, 0x01}},  // smallest subnormal
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        auto b = guardedBuffer();
        // The value passes through a float by copy, and even then a signalling NaN must stay one:
        // 0x7F800001 made quiet would be stored as 0x7FC00001.
        kelvaro_set_protocol_field_float(&b[5], floatOf(c.bits));
        expectOnlyWritten(b, 5, c.wire);
        EXPECT_EQ(bitsOf(kelvaro_get_protocol_field_float(&b[5])), c.bits);
    }
}

TEST(ByteOrder, ConversionsReverseBytesAndAreTheirOwnInverse)
{
    // The literals expect a real byte swap, which is what network order means on a little-endian
    // host.
    EXPECT_EQ(kelvaro_htonll(0x0102030405060708ull), 0x0807060504030201ull);
    EXPECT_EQ(kelvaro_ntohll(kelvaro_htonll(0x0123456789ABCDEFull)), 0x0123456789ABCDEFull);
    EXPECT_EQ(kelvaro_htonll(kelvaro_htonll(42)), 42u);
    EXPECT_EQ(bitsOf(kelvaro_htonf(floatOf(0x3F800000u))), 0x0000803Fu);
    EXPECT_EQ(bitsOf(kelvaro_ntohf(kelvaro_htonf(floatOf(0x7FC00123u)))), 0x7FC00123u);
}

TEST(TimeHelpers, IntervalInNanoseconds)
{
    // The result is a minus b, so swapping the arguments flips the sign. The last case needs
    // 64-bit integer arithmetic throughout: doubles near 1.7e18 are 256 apart and cannot hold the
    // trailing 1000.
    const struct {
        timeval a, b;
        int64_t ns;
    } cases[] = {
        {{5, 0}, {4, 999999}, 1000},
        {{4, 999999}, {5, 0}, -1000},
        {{0, 0}, {0, 0}, 0},
        {{1700000000, 1}, {0, 0}, 1700000000000001000LL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kelvaro_time_interval_ns(&c.a, &c.b), c.ns);
}

TEST(TimeHelpers, NanosecondsToSecondsDropsSubMilliseconds)
{
    // Cuts to whole milliseconds towards zero before scaling: 1999999 gives 1 ms and -1500000
    // gives -1 ms, not -2.
    const struct {
        int64_t ns;
        float s;
    } cases[] = {
        {999999, 0.0f}, {1000000, 0.001f}, {1999999, 0.001f}, {-1500000, -0.001f}, {2500000000LL, 2.5f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kelvaro_nanoseconds_to_seconds(c.ns), c.s) << c.ns;
}

TEST(TimeHelpers, GettimeofdayFillsTheValue)
{
    timeval tv{};
    EXPECT_EQ(kelvaro_gettimeofday(&tv), 0);
    EXPECT_GT(tv.tv_sec, 1600000000);
}

TEST(Diagnostics, PrintsToStandardErrorUntilACallbackIsSet)
{
    testing::internal::CaptureStderr();
    kelvaro_warning("x: y");
    kelvaro_error("x: z");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[kelvaro_radar_api_core warning] x: y\n[kelvaro_radar_api_core error] x: z\n");

    // Its constructor installs the callbacks, so the second capture of standard error must stay
    // empty while the list receives both messages in call order.
    SinkCapture sinks;
    testing::internal::CaptureStderr();
    kelvaro_warning("x: y");
    kelvaro_error("x: z");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(sinks.all(), (std::vector<SinkCapture::Message>{{"warning", "x: y"}, {"error", "x: z"}}));
}

TEST(Diagnostics, LogMessageWritesToTheGivenStream)
{
    char buf[128] = {};
    FILE* stream = fmemopen(buf, sizeof buf, "w");
    kelvaro_log_message(stream, "info", "op: text", nullptr);
    // The stream is buffered, so the text is sure to be in buf only once it has been closed.
    std::fclose(stream);
    EXPECT_STREQ(buf, "[kelvaro_radar_api_core info] op: text\n");
}

}  // namespace
