/*
 * Fills the caller's table with one complex coefficient per channel; on an error it returns -1 and
 * leaves the table untouched, while warnings are only logged.
 */
#include "gpu/radar_processor.h"
#include "peakval_file/peakval_file.h"

int RadarProcessor::loadPeakValCalibration(const std::string& path, cufftComplex* table)
{
    const PeakValFile file = readPeakValFile(path, channels);
    if (!file.error.empty()) {
        logger->error(file.error);
        return -1;
    }
    for (const std::string& warning : file.warnings) {
        logger->warning(warning);
    }
    for (unsigned int c = 0; c < channels; ++c) {
        table[c].x = file.coefficients[c].real();
        table[c].y = file.coefficients[c].imag();
    }
    return 0;
}
