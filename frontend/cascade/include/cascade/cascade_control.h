#pragma once

// The cascade of four chips as one radar: which chips take part, their
// bring-up master first, their frames, and their power-down. Plain functions
// over process-wide state, all on the main thread except the stop request and
// the operator's stop and restart of streaming.
// Results: 0 success, otherwise -1 or the failing step's code.

#include "chip_client/frontend_state.h"
#include "report/report_parameters.h"

#include <mmwavelink/mmwl_client.h>

#include "gnss/gnss_time_sync.h"

#include <cstdint>
#include <functional>
#include <string>

std::int32_t cascadePowerOnRadar();
// Opens the configuration file (it stays open until the chips are powered
// off), checks the time sync with the chrony command and derives the maps.
std::int32_t cascadeConfigure(const std::string& configPath, const std::string& chronyCommand = kChronySourcesCommand);
std::int32_t cascadeInitialize();
std::int32_t cascadeResetAllDevices();
std::int32_t cascadeStartDevices();
std::int32_t cascadeFrameConfigAll();
// The one place frames start and the one place they stop, chip by chip: a start
// starts the chips that do not stream, a stop stops those that may stream (a
// chip whose start or stop failed may or may not), so that a restart after a
// stop that failed on one chip restarts the others. Each is a no-op when there
// is nothing to do. A failed start stops every chip it may have left streaming.
std::int32_t cascadeStartStreaming();
std::int32_t cascadeStopStreaming();
// Whether a start or stop of the frames, the run sequence's or the operator's,
// failed since the devices were started.
bool cascadeStreamingFailed();
// The operator's stop and restart of streaming: they act only while the run
// sequence allows them, from just before its start of streaming to the end of
// its wait, so that they never meet a configuration step or the power-down.
// Outside that time they do nothing and give 0. `wanted` is asked once the
// streaming lock is held, just before the command: when it says no (the
// operator has since asked for something else, or for the end), nothing is
// done and the result is 0.
void cascadeSetOperatorControl(bool allowed);
std::int32_t cascadeOperatorStartStreaming(const std::function<bool()>& wanted);
// whileStopped runs after the stop with the frames held: nothing starts them
// before it returns (the suspension of the process).
std::int32_t cascadeOperatorStopStreaming(const std::function<bool()>& wanted,
                                          const std::function<void()>& whileStopped = nullptr);
// Waits for the configured frames, or, when they are endless, for as long as
// it takes, after the operator's hints; a stop request ends either wait.
std::int32_t cascadeWaitForStop();
// The operator's hints: how to stop the frames, shut down and force the end.
void cascadePrintOperatorHints();
std::int32_t cascadeRequestStop();
std::int32_t cascadePowerOffDevices();
std::int32_t cascadePowerOffRadar();
ReportParameters cascadeGetReportParameters();

CascadeDeviceMaps cascadeDeviceMaps();
// Every chip of the cascade streams.
bool cascadeStreamingActive();

// Operations nothing in the run sequence calls.
// The maps of the configuration file's CascadeDeviceMap; -2 when the master is not in it.
std::int32_t cascadeBuildDeviceMaps();
std::int32_t cascadeOpenControlDevices();
std::int32_t cascadeCloseControlDevices();
std::int32_t cascadeSetSop(std::uint32_t sopMode);
std::int32_t cascadeResetDevices(DeviceMap map);
