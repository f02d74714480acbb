#pragma once

// What the profile and frame steps leave for the run sequence's wait, the
// dynamic updates and the report.

#include "report/report_parameters.h"

#include <mmwavelink/mmwl_records.h>

#include <cstdint>

constexpr int kAdvChirpProfiles = 4;

// The profile sent when the advanced chirp configuration is off.
extern ProfileConfig gSingleProfile;
// The four profiles sent when it is on.
extern ProfileConfig gProfiles[kAdvChirpProfiles];

// Frames of the configured frame (0: until told to stop) and its period.
extern std::uint32_t gFrameCount;
extern std::uint32_t gFramePeriodMs;

// Width of each chip's capture image, by chip index.
extern std::int32_t gTdaWidth[4];

// The values of the streaming report, filled along the run sequence.
extern ReportParameters gReportParameters;

// The report's timing and frequency values of a profile.
void setReportProfileValues(const ProfileConfig& profile);
