#pragma once

// The cascade of four chips as one radar: which chips take part, their
// bring-up master first, their frames, and their power-down. Plain functions
// over process-wide state, all on the main thread except the stop request and
// the operator's stop and restart of streaming.
// Results: 0 success, otherwise -1 or the failing step's code.

#include "report/report_parameters.h"

#include <mmwavelink/mmwl_client.h>

#include "gnss/gnss_time_sync.h"

#include <cstdint>
#include <string>

struct CascadeDeviceMaps {
    DeviceMap master;
    DeviceMap slaves;
    DeviceMap all;
};

std::int32_t cascadePowerOnRadar();
// Opens the configuration file (it stays open until the chips are powered
// off), checks the time sync with the chrony command and derives the maps.
std::int32_t cascadeConfigure(const std::string& configPath, const std::string& chronyCommand = kChronySourcesCommand);
std::int32_t cascadeInitialize();
std::int32_t cascadeResetAllDevices();
std::int32_t cascadeStartDevices();
std::int32_t cascadeFrameConfigAll();
// The one place frames start and the one place they stop; each is a no-op in
// the wrong state.
std::int32_t cascadeStartStreaming();
std::int32_t cascadeStopStreaming();
// The operator's stop and restart of streaming, from the signal thread: they
// act only while the run sequence allows them, from its start of streaming to
// the end of its wait, so that they never meet a configuration step or the
// power-down. Outside that time they do nothing and give 0.
void cascadeSetOperatorControl(bool allowed);
std::int32_t cascadeOperatorStartStreaming();
std::int32_t cascadeOperatorStopStreaming();
// Sleeps for the configured frames, or, when they are endless, until a stop request.
std::int32_t cascadeWaitForStop();
std::int32_t cascadeRequestStop();
std::int32_t cascadePowerOffDevices();
std::int32_t cascadePowerOffRadar();
ReportParameters cascadeGetReportParameters();

CascadeDeviceMaps cascadeDeviceMaps();
bool cascadeStreamingActive();

// Operations nothing in the run sequence calls.
// The maps of the configuration file's CascadeDeviceMap; -2 when the master is not in it.
std::int32_t cascadeBuildDeviceMaps();
std::int32_t cascadeOpenControlDevices();
std::int32_t cascadeCloseControlDevices();
std::int32_t cascadeSetSop(std::uint32_t sopMode);
std::int32_t cascadeResetDevices(DeviceMap map);
