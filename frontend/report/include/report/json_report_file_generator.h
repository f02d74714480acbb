#pragma once

#include "report/report_parameters.h"
#include "report/sensor_files.h"

#include <chrono>
#include <functional>
#include <string>

// Writes the streaming report under a temporary name in the output folder
// and renames it to radar_config_<serial>_<UTC stamp>.json, so a reader never
// sees a half-written report under its final name.
class JSONReportFileGenerator {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    JSONReportFileGenerator();
    JSONReportFileGenerator(std::string serialNumberFile, std::string radarMountFile, Clock clock);
    ~JSONReportFileGenerator();

    void writeStreamingReport(ReportParameters parameters, const std::string& outputFolder);

private:
    std::string serialNumberFile_;
    std::string radarMountFile_;
    Clock clock_;
};
