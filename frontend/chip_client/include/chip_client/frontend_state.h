#pragma once

// The front end's process-wide state: one record, one instance, one reset. The
// chips, the chip library's callbacks on the polling thread and the operator's
// signal thread are one per process, so the state is too; it lives here, below
// the steps and the cascade that write most of it, so that every layer reaches
// it without including upward. The port keeps its own.

#include "chip_client/chip_status.h"

#include "config/global_settings.h"
#include "report/report_parameters.h"

#include <mmwavelink/mmwl_client.h>
#include <mmwavelink/mmwl_records.h>

#include <pthread.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

constexpr int kSlaveCount = 3;
constexpr int kRangeModes = 5;
constexpr int kAdvChirpProfiles = 4;
constexpr int kDynChirpRecords = 3;

struct CascadeDeviceMaps {
    DeviceMap master;
    DeviceMap slaves;
    DeviceMap all;
};

struct FrontendState {
    // Written by the cascade as it reads the configuration and powers the chips on and off.
    struct Cascade {
        // The configuration file's global section, which every configuration step reads.
        GlobalSettings settings{};
        CascadeDeviceMaps maps{};
        // Slave k (1 to 3) is chip k, map 1 << k.
        std::uint8_t slaveEnabled[kSlaveCount] = {};
        bool devicesPowered = false;
        // The report points at this copy of the configuration path.
        std::string configPath;
        // The profile of each range mode's configuration file.
        ProfileConfig rangeModeProfiles[kRangeModes] = {};
    } cascade;

    // Every start and stop of the frames, the run sequence's and the operator's, holds streamingLock;
    // streaming only under it.
    std::mutex streamingLock;
    struct Streaming {
        // Chips whose frames were seen to start and have not been stopped since.
        DeviceMap chips = 0;
        // Chips whose start or stop failed: their frames may run or not, so the next start and the next
        // stop both try them again.
        DeviceMap uncertainChips = 0;
        bool failed = false;
        // The run sequence lets the operator start and stop the frames.
        bool operatorControl = false;
    } streaming;

    // The stop request: keepWaiting only under stopLock, stopCondition told when it falls.
    std::mutex stopLock;
    std::condition_variable stopCondition;
    bool keepWaiting = true;

    // Written by the profile, chirp and frame steps; read by the wait, the dynamic updates and the report.
    struct Waveform {
        // The profile sent when the advanced chirp configuration is off, and the four sent when it is on.
        ProfileConfig singleProfile{};
        ProfileConfig profiles[kAdvChirpProfiles] = {};
        // Frames of the configured frame (0: until told to stop) and its period.
        std::uint32_t frameCount = 0;
        std::uint32_t framePeriodMs = 0;
        // Width of each chip's capture image, by chip index.
        std::int32_t tdaWidth[kMaxChips] = {};
        // The values of the streaming report, filled along the run sequence.
        ReportParameters report{};
        // The advanced chirp LUT every chip receives, and how much of it is filled.
        std::uint8_t advChirpLut[kAdvChirpLutBytes] = {};
        std::uint16_t advChirpLutFill = 0;
        // The dynamic chirps' base record (0) and the two built from it.
        DynChirpConfig dynChirps[kDynChirpRecords] = {};
    } waveform;

    // Written by the calibration steps: the blocks every chip's data passes through in turn.
    struct Calibration {
        CalibrationDataRecord data{};
        PhShiftCalibrationRecord phShift{};
    } calibration;

    // Written by the master's power-on and the platform choice.
    struct ChipLink {
        // CRC type the configuration steps put into their records: 1 until the master's power-on takes the
        // configuration file's.
        std::uint8_t crcType = 1;
        // Whether the chips on the link take the placeholder firmware image (the simulated ones do).
        bool placeholderAccepted = false;
    } link;

    // Set by the asynchronous events on the polling thread, read, awaited and cleared by the steps;
    // status only under statusLock, which also keeps CRC computations from overlapping.
    pthread_mutex_t statusLock = PTHREAD_MUTEX_INITIALIZER;
    struct ChipStatus {
        // Bit n of a byte stands for chip n.
        std::uint8_t bits[static_cast<int>(StatusByte::Count)] = {};
        // Copy of the last monitoring-report payload.
        std::uint8_t monitoringReport[kMonitoringReportBytes] = {};
    } status;
};

FrontendState& frontendState();

// Every member back to its value at start-up, each group under its lock: the
// state of one run gone before the next, as a fresh process would find it.
void resetFrontendState();
