#pragma once

// Asks chrony whether the clock is disciplined by the selected PPS0 source.

#include <cstdint>
#include <string>

constexpr const char* kChronySourcesCommand = "/usr/bin/chronyc -c sources";

// 0 when a selected PPS0 source was found (estimatedErrorNs then holds its
// error estimate in nanoseconds, saturated to the 32-bit range), 1 when none
// was, -1 when the command could not be run or a matching line was unusable.
// The last matching line decides. estimatedErrorNs is 0 unless a line was read.
int GnssTimeSyncCheck(std::int32_t& estimatedErrorNs, const std::string& command = kChronySourcesCommand);

// The field-th comma-separated field of text (counted from 1), or nullptr
// when the text has fewer fields. Cuts text in place.
char* csvField(char* text, int field);
