#pragma once

#include <mmwavelink/mmwl_records.h>

// Sets the streaming report's timing and frequency values from a profile.
void setReportProfileValues(const ProfileConfig& profile);
