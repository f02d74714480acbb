#include "cascade/run_radar_streaming.h"

#include "cascade/cascade_control.h"

#include "led/led_controller.h"
#include "port/rls_port.h"
#include "report/json_report_file_generator.h"

#include <chrono>
#include <cstdio>

namespace {

// The LED controller's state only informs the operator; the radar runs on without it.
void sendLedMessage(int (*message)(const std::string&), const std::string& device)
{
    if (message(device) != 0) {
        std::puts("ERROR: LED controller error sending message to MSP430");
    } else {
        std::puts("LED controller: sent message successfully");
    }
}

// The sequence itself: 0, or -1 after the failure its own messages name.
int runSteps(const std::string& configPath, const std::string& outputFolder, const FrontendPaths& paths)
{
    std::printf("================= Radar streaming ====================\n\n");
    if (cascadePowerOnRadar() != 0) {
        std::puts("ERROR: Power on.");
        return -1;
    }
    rlsDelayMs(100);
    sendLedMessage(ledCommand0Channel3Full, paths.ledSerialDevice);
    if (cascadeConfigure(configPath, paths.chronyCommand) != 0) {
        std::puts("ERROR: Configuration failed.");
        return -1;
    }
    if (cascadeInitialize() != 0) {
        std::puts("ERROR: Initialization failed");
        return -1;
    }
    cascadeResetAllDevices();
    if (cascadeStartDevices() != 0) {
        std::puts("ERROR: Starting devices failed");
        return -1;
    }
    sendLedMessage(ledCommand0Channel1Full, paths.ledSerialDevice);
    // Before the frames start, so that a Ctrl-Z that comes as they start finds them to stop.
    cascadeSetOperatorControl(true);
    const bool streaming = cascadeStartStreaming() == 0;

    std::printf("Saving JSON report file to %s\n", outputFolder.c_str());
    JSONReportFileGenerator report(paths.serialNumberFile, paths.radarMountFile,
                                   [] { return std::chrono::system_clock::now(); });
    report.writeStreamingReport(cascadeGetReportParameters(), outputFolder);

    // A start that failed has stopped the chips again: no frames to wait for.
    if (streaming) {
        cascadeWaitForStop();
    }
    cascadeSetOperatorControl(false);
    sendLedMessage(ledCommand3Channel1Full, paths.ledSerialDevice);
    cascadeStopStreaming();
    const bool devicesOff = cascadePowerOffDevices() == 0;
    if (cascadePowerOffRadar() != 0) {
        std::puts("ERROR: Power off.");
        return -1;
    }
    return devicesOff && !cascadeStreamingFailed() ? 0 : -1;
}

}  // namespace

int runRadarStreaming(const std::string& configPath, const std::string& outputFolder, const FrontendPaths& paths)
{
    const int result = runSteps(configPath, outputFolder, paths);
    if (result == 0) {
        std::printf("=========== Radar streaming execution Successful =========== \n\n");
    } else {
        std::printf("=========== Radar streaming execution Failed =========== \n\n");
    }
    std::printf("=========== Radar streaming: Exit =========== \n\n");
    return result;
}
