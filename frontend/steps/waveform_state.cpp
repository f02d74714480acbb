/*
 * Defines the process-wide waveform and report variables, and converts a profile's raw units into
 * the physical values of the report.
 */
#include "steps/waveform_state.h"

ProfileConfig gSingleProfile;
ProfileConfig gProfiles[kAdvChirpProfiles];
std::uint32_t gFrameCount;
std::uint32_t gFramePeriodMs;
std::int32_t gTdaWidth[4];
ReportParameters gReportParameters;

namespace {

constexpr double kStartFrequencyHzPerUnit = 53.6441803;
// The report's own rounding of the 48.2797623 kHz/us slope unit.
constexpr double kReportSlopeMhzPerUsPerUnit = 0.048279;

}  // namespace

// Times count hundredths of a microsecond: ramp end 6000 and ADC start 600 give 54 us. The sample
// rate is widened to 64 bits before the multiplication, so the product cannot overflow 32 bits.
void setReportProfileValues(const ProfileConfig& profile)
{
    gReportParameters.adc_sample_time_us = (profile.rampEndTime - profile.adcStartTimeConst) / 100u;
    gReportParameters.chirp_repetition_time_us = (profile.idleTimeConst + profile.rampEndTime) / 100u;
    gReportParameters.sweep_rate_mhz_per_us = profile.freqSlopeConst * kReportSlopeMhzPerUsPerUnit;
    gReportParameters.adc_sample_rate_sps = std::uint64_t{profile.digOutSampleRate} * 1000u;
    gReportParameters.num_samples = profile.numAdcSamples;
    gReportParameters.start_frequency_ghz = profile.startFreqConst * kStartFrequencyHzPerUnit / 1e9;
}
