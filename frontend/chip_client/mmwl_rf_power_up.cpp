/*
 * Starts the RF part of the mapped chips, waits for their BssPowerUp bits, then prints versions
 * and die ID chip by chip. Calls go through the shared function table, first fanned out over the
 * map and then with single-bit maps. The BssPowerUp byte has to be clear before the start, which
 * MMWL_powerOnDevice sees to.
 */
#include "chip_client/mmwl_power_up.h"

#include "chip_client/chip_status.h"
#include "chip_client/mmwl_function_table.h"

#include <mmwavelink/mmwl_errors.h>
#include <mmwavelink/mmwl_records.h>

#include <cstdio>

namespace {

constexpr int kBssPowerUpReads = 2001;

void printVersions(DeviceMap m, const DeviceVersion& v)
{
    std::printf(
        "Device map %u : RF Version [%2d.%2d.%2d.%2d] \nDevice map %u : MSS version [%2d.%3d.%2d.%3d] "
        "\nDevice map %u : mmWaveLink version [%2d.%2d.%2d.%2d]\n\n",
        m, v.rf.fwMajor, v.rf.fwMinor, v.rf.fwBuild, v.rf.fwDebug, m, v.master.fwMajor, v.master.fwMinor,
        v.master.fwBuild, v.master.fwDebug, m, v.mmwavelink.major, v.mmwavelink.minor, v.mmwavelink.build,
        v.mmwavelink.debug);
    // Patch build and debug share one value: 0x23 prints as build 2, debug 3.
    std::printf(
        "Device map %u : RF Patch Version [%2d.%2d.%2d.%2d] \nDevice map %u : MSS Patch version "
        "[%2d.%2d.%2d.%2d]\n\n",
        m, v.rf.patchMajor, v.rf.patchMinor, v.rf.patchBuildDebug >> 4, v.rf.patchBuildDebug & 0x0F, m,
        v.master.patchMajor, v.master.patchMinor, v.master.patchBuildDebug >> 4, v.master.patchBuildDebug & 0x0F);
}

}  // namespace

std::int32_t MMWL_rfPowerUpAndVersions(DeviceMap map)
{
    const std::int32_t started = fanOutMap(MmwlCall::DeviceRfStart, map);
    // The wait comes before the check of started, so a timeout takes precedence over an error from
    // the start call.
    if (!waitForStatusBits(StatusByte::BssPowerUp, map, kBssPowerUpReads)) {
        // The status is printed before its bits are cleared, so the message still shows which bits
        // had arrived.
        std::printf("Device map %u : Timeout! RF Enable Status = %u\n\n", map, readStatus(StatusByte::BssPowerUp));
        clearStatusBits(StatusByte::BssPowerUp, map);
        return kMmwlErrRespTimeout;
    }
    clearStatusBits(StatusByte::BssPowerUp, map);
    if (started != kMmwlOk) {
        return started;
    }
    std::int32_t result = kMmwlOk;
    for (int n = 0; n < kMaxChips; ++n) {
        if (((map >> n) & 1u) == 0) {
            continue;
        }
        // Each record holds one chip's answer, so map 0x3 is handled as m = 1 and then m = 2.
        const auto m = static_cast<DeviceMap>(1u << n);
        DeviceVersion version{};
        gMmwlFunctionTable.record[static_cast<int>(MmwlCall::DeviceGetVersion)](m, &version);
        printVersions(m, version);
        DieId dieId{};
        result = gMmwlFunctionTable.record[static_cast<int>(MmwlCall::GetMsg17Sb3)](m, &dieId);
        std::printf(
            "Device map %u : Die ID hex value 0 [%d] \nDie ID hex value 1 [%d] \nDie ID hex value 2 [%d] "
            "\nDie ID hex value 3[%d] \n\n",
            m, dieId.dieIdHexVal0, dieId.dieIdHexVal1, dieId.dieIdHexVal2, dieId.dieIdHexVal3);
    }
    return result;
}
