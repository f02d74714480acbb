#pragma once

#include <cstdint>

// What the configuration steps applied, written to the streaming report.
// One process-wide record filled along the run sequence and copied to the
// report writer once the chips stream.
struct ReportParameters {
    const char* configuration;
    double adc_sample_time_us;
    double chirp_repetition_time_us;
    double sweep_rate_mhz_per_us;
    std::uint64_t adc_sample_rate_sps;
    std::uint64_t num_samples;
    std::uint64_t num_chirps;
    double frame_rate_hz;
    double start_frequency_ghz;
    const char* chrony_pps_sync;
    char chrony_estimated_error_us[50];
};
static_assert(sizeof(ReportParameters) == 136, "report record layout");
