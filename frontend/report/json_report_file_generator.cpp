/*
 * Builds the streaming report as JSON from the run's parameters and the sensor's own files.
 * writeStreamingReport opens the temporary file, gathers serial number, mount and configuration
 * path, turns each value into JSON text and lets writeObject print the pairs. Only a file that was
 * written and closed without error is renamed to its final name; otherwise it is removed and a
 * message printed. Nothing is returned to the caller either way.
 */
#include "report/json_report_file_generator.h"

#include "json_values.h"
#include "report/utc_time_stamp.h"

#include "utils/regular_file.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using KeyValue = std::pair<const char*, std::string>;

std::string resolvedPath(const char* path)
{
    if (path == nullptr) {
        return {};
    }
    char resolved[PATH_MAX + 1];
    // A path that cannot be resolved, for example because the file is gone, is reported as it was
    // given.
    return realpath(path, resolved) != nullptr ? resolved : path;
}

// The serial number goes into a file name: a "/" in it must not reach
// another folder.
std::string fileNameSafe(std::string text)
{
    // "A/12" becomes "A_12" in the file name only; the JSON keeps the serial number unchanged.
    for (char& c : text) {
        if (c == '/') {
            c = '_';
        }
    }
    return text;
}

// Values are printed as they are, so they must already be JSON text with their quotes; keys are
// not escaped.
void writeObject(std::FILE* file, const std::vector<KeyValue>& lines)
{
    std::fputs("{\n", file);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // JSON allows no comma after the last pair.
        const char* separator = i + 1 < lines.size() ? "," : "";
        std::fprintf(file, "\t\"%s\": %s%s\n", lines[i].first, lines[i].second.c_str(), separator);
    }
    std::fputs("}\n", file);
}

}  // namespace

// The default clock is the system time; it is read once per report, for the stamp in the final
// name.
JSONReportFileGenerator::JSONReportFileGenerator()
    : JSONReportFileGenerator(kSerialNumberFile, kRadarMountFile, [] { return std::chrono::system_clock::now(); })
{}

JSONReportFileGenerator::JSONReportFileGenerator(std::string serialNumberFile, std::string radarMountFile, Clock clock)
    : serialNumberFile_(std::move(serialNumberFile)),
      radarMountFile_(std::move(radarMountFile)),
      clock_(std::move(clock))
{}

JSONReportFileGenerator::~JSONReportFileGenerator() = default;

void JSONReportFileGenerator::writeStreamingReport(ReportParameters p, const std::string& outputFolder)
{
    // The temporary name is fixed, so two reports must not be written to one folder at the same
    // time. It lies in the output folder so that the rename stays within one file system.
    const std::string temporaryName = outputFolder + "/streaming_report" + ".json";
    // The folder is the operator's: a FIFO of this name in it would block the open while the chips stream.
    std::FILE* file = openRegularStream(temporaryName, "w");
    if (file == nullptr) {
        std::printf("Can't create a report file.\n");
        return;
    }
    // Both files are read anew for each report. When the serial file is missing, the placeholder
    // text goes into the JSON and into the file name.
    const std::string serial = readSerialNumber(serialNumberFile_);
    const RadarMount mount = readRadarMount(radarMountFile_);
    // A null configuration gives an empty string here, but is written below as null, not as "".
    const std::string configuration = resolvedPath(p.configuration);

    writeObject(file, {
                          {"serial_number", jsonString(serial.c_str())},
                          {"orientation", std::to_string(mount.orientation)},
                          {"mount_angle", std::to_string(mount.mountAngle)},
                          {"configuration", jsonString(p.configuration != nullptr ? configuration.c_str() : nullptr)},
                          {"adc_sample_time_us", jsonNumber(p.adc_sample_time_us)},
                          {"chirp_repetition_time_us", jsonNumber(p.chirp_repetition_time_us)},
                          {"sweep_rate_mhz_per_us", jsonNumber(p.sweep_rate_mhz_per_us)},
                          {"adc_sample_rate_sps", std::to_string(p.adc_sample_rate_sps)},
                          {"num_samples", std::to_string(p.num_samples)},
                          {"num_chirps", std::to_string(p.num_chirps)},
                          {"frame_rate_hz", jsonNumber(p.frame_rate_hz)},
                          {"start_frequency_ghz", jsonNumber(p.start_frequency_ghz)},
                          {"chrony_pps_sync", jsonString(p.chrony_pps_sync)},
                          {"chrony_estimated_error_us",
                           jsonIntegerText(p.chrony_estimated_error_us, sizeof p.chrony_estimated_error_us)},
                      });
    // A full file system fails the buffered writes or the flush at close: such a report must not
    // take its final name.
    const bool written = std::ferror(file) == 0;
    // The error flag is read before the close because the stream is gone afterwards. The close
    // stands first in the condition, so it also runs when a write has failed.
    if (std::fclose(file) != 0 || !written) {
        std::printf("Can't create a report file.\n");
        std::remove(temporaryName.c_str());
        return;
    }

    const std::string finalName =
        outputFolder + "/radar_config_" + fileNameSafe(serial) + "_" + utcTimeStamp(clock_(), false) + ".json";
    // An existing report with the same serial number and millisecond would be replaced.
    std::rename(temporaryName.c_str(), finalName.c_str());
}
