/*
 * Converts a profile's raw units into the physical values of the streaming report, replacing those
 * of an earlier profile.
 */
#include "steps/report_profile_values.h"

#include "chip_client/frontend_state.h"

namespace {

constexpr double kStartFrequencyHzPerUnit = 53.6441803;
// The report's own rounding of the 48.2797623 kHz/us slope unit.
constexpr double kReportSlopeMhzPerUsPerUnit = 0.048279;

}  // namespace

void setReportProfileValues(const ProfileConfig& profile)
{
    ReportParameters& report = frontendState().waveform.report;
    // Times count in 10 ns units: ramp end 4000 and ADC start 600 give 34 us.
    report.adc_sample_time_us = (profile.rampEndTime - profile.adcStartTimeConst) / 100u;
    report.chirp_repetition_time_us = (profile.idleTimeConst + profile.rampEndTime) / 100u;
    report.sweep_rate_mhz_per_us = profile.freqSlopeConst * kReportSlopeMhzPerUsPerUnit;
    report.adc_sample_rate_sps = std::uint64_t{profile.digOutSampleRate} * 1000u;
    report.num_samples = profile.numAdcSamples;
    report.start_frequency_ghz = profile.startFreqConst * kStartFrequencyHzPerUnit / 1e9;
}
