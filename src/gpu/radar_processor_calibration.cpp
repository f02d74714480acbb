#include "gpu/radar_processor.h"
#include "peakval_file/peakval_file.h"

int RadarProcessor::loadPeakValCalibration(const std::string& path, cufftComplex* table)
{
    const PeakValFile file = readPeakValFile(path, channels);
    if (!file.error.empty()) {
        logger->error(file.error);
        return -1;
    }
    if (!file.warning.empty()) {
        logger->warning(file.warning);
    }
    for (unsigned int c = 0; c < channels; ++c) {
        table[c].x = file.coefficients[c].real();
        table[c].y = file.coefficients[c].imag();
    }
    return 0;
}
