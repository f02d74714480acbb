/*
 * Runs the RF initialisation and waits for the chips' completion events, which appear as bits of
 * one status byte. Depending on the settings, it first loads each chip's saved calibration from
 * files and sends it, or afterwards fetches the new results and writes them to files. Both
 * directions use the same two calibration buffers in the frontend state, so the chips are handled
 * one after another. The status bits are cleared between stages, because a restore and the
 * initialisation report through the same bits.
 */
#include "steps/rf_init_calibration_steps.h"

#include "chip_client/chip_status.h"
#include "chip_client/frontend_state.h"
#include "chip_client/mmwl_function_table.h"
#include "device_maps.h"
#include "reported_step.h"
#include "steps/calibration_data_files.h"
#include "steps/rf_power_and_static_steps.h"

#include <mmwavelink/mmwl_errors.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// Sets bits 4 to 12 of the enable mask.
constexpr std::uint32_t kAllInitCalibrations = 0x1FF0;
// Every wait of one RF initialisation draws on this many 1 ms sleeps.
constexpr int kRfInitWaitBudget = 2000;

// One object serves all waits of a run, so chips that answer slowly do not each add a full
// timeout. Once the budget is spent, a later wait still succeeds if its bits are already set, but
// it no longer sleeps.
class RfInitWait {
public:
    // Waits for all bits of the map; false once the shared budget is spent.
    bool forBits(DeviceMap map)
    {
        // All chips must have reported: for map 5, a status of 1 keeps waiting for chip 2. An
        // empty map is satisfied at once.
        while ((readStatus(StatusByte::RfInit) & map) != map) {
            if (++waited_ > kRfInitWaitBudget) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

private:
    int waited_ = 0;
};

// The chain fixes the order: each load fills a shared buffer that the next command sends to this
// chip. The first failure skips the remaining steps, and what was already restored stays on the
// chip.
bool restoreChip(DeviceMap d, RfInitWait& wait)
{
    const bool restored =
        reported(
            d, [d] { return MMWL_loadPhShiftCalibDataFromFile(d); },
            "Device map %u : Load Phase shifter Calibration Data from a file success \n\n",
            "Device map %u : Load Phase shifter Calibration Data from a file failed with error %d \n\n") &&
        reported(
            d,
            [d] {
                return fanOutRecord(MmwlCall::PhShiftCalibrationDataRestoreConfig, d,
                                    &frontendState().calibration.phShift);
            },
            "Device map %u : Phase shifter Calibration Data Restore Configuration success \n\n",
            "Device map %u : Phase shifter Calibration Data Restore Configuration failed with error %d \n\n") &&
        reported(
            d, [d] { return MMWL_loadCalibDataFromFile(d); },
            "Device map %u : Load Calibration Data from a file success \n\n",
            "Device map %u : Load Calibration Data from a file failed with error %d \n\n") &&
        reported(
            d,
            [d] { return fanOutRecord(MmwlCall::CalibrationDataRestoreConfig, d, &frontendState().calibration.data); },
            "Device map %u : Calibration Data Restore Configuration success \n\n",
            "Device map %u : Calibration Data Restore Configuration failed with error %d \n\n");
    if (!restored) {
        return false;
    }
    // The chip confirms the restore with an RF-init event; a missing one only spends the budget.
    wait.forBits(d);
    // A bit left over from the restore would satisfy the wait after the RF initialisation before
    // that has finished.
    clearStatusBits(StatusByte::RfInit, d);
    return true;
}

// Both results are fetched before either file is written, so a failed fetch leaves the chip's
// files as they were. Both saves have to be finished on return, since the next chip overwrites the
// same buffers.
bool storeChip(DeviceMap map, DeviceMap d)
{
    const std::int32_t stored =
        fanOutRecord(MmwlCall::CalibrationDataStoreConfig, d, &frontendState().calibration.data);
    if (stored != 0) {
        std::printf("Device map %u : Calibration Data Store Configuration failed with error %d \n\n", d, stored);
        return false;
    }
    std::printf("Device map %u : Calibration Data Store Configuration success \n\n", d);
    const std::int32_t phStored =
        fanOutRecord(MmwlCall::PhShiftCalibrationDataStoreConfig, d, &frontendState().calibration.phShift);
    if (phStored != 0) {
        std::printf("Device map %u : Phase shifter Calibration Data Store Configuration failed with error %d \n\n", map,
                    phStored);
        return false;
    }
    std::printf("Device map %u : Phase shifter Calibration Data Store Configuration success \n\n", map);
    return reported(
               d, [d] { return MMWL_saveCalibDataToFile(d); },
               "Device map %u : Save Calibration Data to a file success \n\n",
               "Device map %u : Save Calibration Data to a file failed with error %d \n\n") &&
           reported(
               d, [d] { return MMWL_savePhShiftCalibDataToFile(d); },
               "Device map %u : Save Phase shifter Calibration Data to a file success \n\n",
               "Device map %u : Save Phase shifter Calibration Data to a file failed with error %d \n\n");
}

}  // namespace

std::int32_t MMWL_rfInitCalib(DeviceMap map)
{
    RfInitWait wait;
    // Bits from an earlier run would otherwise end the first wait immediately.
    clearStatusBits(StatusByte::RfInit, map);
    const GlobalSettings& settings = frontendState().cascade.settings;
    const bool calibrate = settings.CalibEnable == 1;
    // CalibStoreRestore matters only when CalibEnable is 1. The two flags are never both true, and
    // a value other than 0 or 1 leaves both false.
    const bool store = calibrate && settings.CalibStoreRestore == 1;
    const bool restore = calibrate && settings.CalibStoreRestore == 0;

    if (calibrate) {
        RfInitCalibConfig initCalib{};
        // Only a storing run asks for calibrations; a restoring run sends an empty mask and relies
        // on the results from the files.
        initCalib.calibEnMask = store ? kAllInitCalibrations : 0;
        const std::int32_t result = fanOutRecord(MmwlCall::RfInitCalibConfig, map, &initCalib);
        if (result != 0) {
            std::printf("Device map %u : RF Init Calibration Configuration failed with error %d \n\n", map, result);
            return -1;
        }
        std::printf("Device map %u : RF Init Calibration Configuration success \n\n", map);
    }
    if (restore) {
        for (int n = 0; n < kMaxChips; ++n) {
            if (hasChip(map, n) && !restoreChip(chipMap(n), wait)) {
                return -1;
            }
        }
    }

    // The wait follows even when the command failed, and a missing event replaces the command's
    // own code with -8.
    std::int32_t result = fanOutMap(MmwlCall::RfInit, map);
    if (!wait.forBits(map)) {
        result = kMmwlErrRespTimeout;
    }
    clearStatusBits(StatusByte::RfInit, map);
    // Results of a failed initialisation are not worth keeping.
    if (!store || result != 0) {
        return result;
    }
    for (int n = 0; n < kMaxChips; ++n) {
        // The first chip that fails ends the loop; files already written for earlier chips remain.
        if (hasChip(map, n) && !storeChip(map, chipMap(n))) {
            return -1;
        }
    }
    return 0;
}

std::int32_t MMWL_basicAndRfInit(DeviceMap map)
{
    // The RF initialisation starts only after the static configuration has succeeded. The detailed
    // code of a failure is printed here and reaches the caller as -1.
    const bool done = reported(
                          map, [map] { return MMWL_basicStaticConfig(map); },
                          "Device map %u : Basic/Static configuration success\n\n",
                          "Device map %u : Basic/Static configuration failed with error %d \n\n") &&
                      reported(
                          map, [map] { return MMWL_rfInitCalib(map); },
                          "Device map %u : RF Initialization/Calibration successful\n\n",
                          "Device map %u : RF Initialization/Calibration failed with error code %d \n\n");
    return done ? 0 : -1;
}
