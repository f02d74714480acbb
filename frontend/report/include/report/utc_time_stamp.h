#pragma once

#include <chrono>
#include <string>

// "20261216T134512.045Z", or with isoSeparators "2026-12-16T13:45:12.045Z".
std::string utcTimeStamp(std::chrono::system_clock::time_point time, bool isoSeparators);
