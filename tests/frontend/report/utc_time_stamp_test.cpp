/*
 * Checks the text that a time point is turned into: compact and ISO form, with the milliseconds
 * cut and not rounded.
 */
#include "report/utc_time_stamp.h"

#include <gtest/gtest.h>

namespace {

using std::chrono::system_clock;

TEST(UtcTimeStamp, CompactAndIsoForms)
{
    const auto time = system_clock::time_point(std::chrono::seconds(1797428712)) + std::chrono::milliseconds(45);
    EXPECT_EQ(utcTimeStamp(time, false), "20261216T134512.045Z");
    EXPECT_EQ(utcTimeStamp(time, true), "2026-12-16T13:45:12.045Z");
}

TEST(UtcTimeStamp, MillisecondsAreTruncated)
{
    // 999.999999 ms: rounding to the millisecond would carry into the next second.
    const auto time = system_clock::time_point(std::chrono::seconds(0)) + std::chrono::nanoseconds(999999999);
    EXPECT_EQ(utcTimeStamp(time, false), "19700101T000000.999Z");
}

}  // namespace
