/*
 * Fills the CFAR settings and logs the ones used for the range and Doppler detection. Cell counts
 * and false-alarm probabilities for the two axes come from the configuration, while their
 * threshold factors are constants set here. runSignalChain later hands the range cell counts and
 * both thresholds in dB to the CFAR kernel.
 */
#include "cfar_threshold.h"
#include "gpu/radar_processor.h"

#include <Poco/Format.h>

#include <cmath>

void RadarProcessor::configureCfar(cfar_settings* settings)
{
    auto& config = app.config();

    settings->type = 2;
    settings->word1 = 3;
    settings->word2 = 3;
    settings->ca_pfa = 0.15f;
    settings->ca_guard_r = 2;
    settings->ca_guard_d = 2;
    settings->ca_train_r = 8;
    settings->ca_train_d = 8;
    settings->ca_threshold_factor = cfarThresholdFactor(96, settings->ca_pfa);
    settings->clutter_velocity_filter = 0.5f;
    settings->word10 = 0.15f;
    settings->word11 = 4;
    settings->word12 = 4;
    settings->word13 = 0.75f;
    // Follows from the two values above: 4 * 4 * 4 = 64.
    settings->word14 = settings->word11 * settings->word12 * 4;
    settings->word16 = 1.0f;
    // A factor of 1 is 0 dB, so this has to be computed after word16 is set.
    settings->word17 = 20.0f * log10f(settings->word16);
    settings->range_pfa = static_cast<float>(config.getDouble("cfar_pfar"));
    settings->range_train_cells = config.getInt("cfar_wr");
    // Twice the configured count: a cfar_wr of 8 gives 16 training cells.
    settings->range_train_total = 2 * settings->range_train_cells;
    settings->range_guard_cells = config.getInt("cfar_gr");
    settings->range_threshold_factor = 1.192f;
    // The dB form is what the kernel receives, so it must be derived again whenever the factor
    // changes: 1.192 gives about 1.53 dB.
    settings->range_threshold_db = 20.0f * log10f(settings->range_threshold_factor);
    settings->doppler_pfa = static_cast<float>(config.getDouble("cfar_pfad"));
    settings->doppler_train_cells = config.getInt("cfar_wd");
    settings->doppler_train_total = 2 * settings->doppler_train_cells;
    settings->doppler_guard_cells = config.getInt("cfar_gd");
    settings->doppler_threshold_factor = 1.375f;
    // 1.375 gives about 2.77 dB.
    settings->doppler_threshold_db = 20.0f * log10f(settings->doppler_threshold_factor);

    logger->information("CFAR Configuration:");
    if (settings->type != 2) {
        return;
    }
    logger->information("\tCFAR Type\t\t\t 1D Range/Doppler CFAR (CASO)");
    logger->information(
        Poco::format("\tGuard Cells R/D\t\t\t %d / %d", config.getInt("cfar_gr"), config.getInt("cfar_gd")));
    logger->information(
        Poco::format("\tTraining Cells R/D\t\t %d / %d", config.getInt("cfar_wr"), config.getInt("cfar_wd")));
    logger->information(Poco::format("\tProbability of False Alarm R/D\t %f / %f", config.getDouble("cfar_pfar"),
                                     config.getDouble("cfar_pfad")));
    // Poco's %f takes a double, so the float settings are widened before they are formatted.
    logger->information(Poco::format("\tRange Threshold Factor\t\t %f (%f dB)",
                                     static_cast<double>(settings->range_threshold_factor),
                                     static_cast<double>(settings->range_threshold_db)));
    logger->information(Poco::format("\tDoppler Threshold Factor\t %f (%f dB)",
                                     static_cast<double>(settings->doppler_threshold_factor),
                                     static_cast<double>(settings->doppler_threshold_db)));
}
