/*
 * Takes the radar chips named by a device map from reset to a static RF configuration, and powers
 * them off again. The map is a bit set of chips; the exact value 1, the master alone, has its own
 * path at power-up and power-off. Bring-up goes through MMWL_devicePowerUp, MMWL_deviceInit and
 * MMWL_basicStaticConfig in that order, each of which stops at its first failure and returns -1.
 * The functions after MMWL_powerOff send a single configuration and hand back the raw result code
 * instead. Both groups fill their records mostly through the same builders, so they send the same
 * values.
 */
#include "steps/rf_power_and_static_steps.h"

#include "chip_client/chip_status.h"
#include "chip_client/firmware_image.h"
#include "chip_client/frontend_state.h"
#include "chip_client/mmwl_file_download.h"
#include "chip_client/mmwl_function_table.h"
#include "chip_client/mmwl_power_up.h"
#include "device_maps.h"
#include "reported_step.h"

#include "config/mmwave_config_parser.h"
#include "port/rls_port.h"

#include <mmwavelink/mmwl_api.h>
#include <mmwavelink/mmwl_errors.h>

#include <cstdio>

namespace {

constexpr std::uint32_t kSopModeFunctional = 4;
// An upper limit counted in status reads, not in a unit of time; the timeout message prints this
// number.
constexpr int kMssPowerUpReads = 5001;
constexpr int kGpAdcReportReads = 2001;
// The third transmitter is always enabled.
constexpr std::uint16_t kAlwaysOnTx = 4;
constexpr std::uint32_t kRfMiscControl = 3;

// Adds every chip of the map, then waits for their power-up events, because a successful add call
// alone does not show that the chips have booted. Returns 0 or -1; the detailed code appears only
// in the printed message.
std::int32_t addSlaves(DeviceMap map)
{
    std::int32_t result = fanOutMap(MmwlCall::DeviceAddDevices, map);
    if (result == kMmwlOk) {
        if (waitForStatusBits(StatusByte::MssPowerUp, map, kMssPowerUpReads)) {
            // The event is used up here, so that a later power-up cannot take this one's bits for
            // its own.
            clearStatusBits(StatusByte::MssPowerUp, map);
            std::printf("Device map %u : mmWave Device Power on success\n\n", map);
            return 0;
        }
        std::printf("TIMEOUT (count %d) waiting for Power ON Complete\n", kMssPowerUpReads);
        // The add call succeeded but a chip stayed silent, so the whole map is removed again and
        // no half-started chips remain registered. The result of the removal is not looked at; the
        // timeout is what gets reported.
        fanOutMap(MmwlCall::DeviceRemoveDevices, map);
        result = kMmwlErrRespTimeout;
    }
    clearStatusBits(StatusByte::MssPowerUp, map);
    std::printf("Device map %u : mmWave Device Power on failed with error %d \n\n", map, result);
    return -1;
}

// Builds the channel record from the parsed configuration, then ORs in transmitter bit 4: a
// configured mask of 3 becomes 7, and a mask of 4 stays 4. The message prints the masks in
// decimal, not channel counts, so 7 there means three transmitters.
ChannelConfig channelConfig(DeviceMap map, std::uint16_t cascading)
{
    ChannelConfig channels{};
    readChannelConfig(channels, cascading);
    channels.txChannelEn = static_cast<std::uint16_t>(channels.txChannelEn | kAlwaysOnTx);
    std::printf("Device map %u : Calling rlSetChannelConfig With [%d]Rx and [%d]Tx Channel Enabled \n\n", map,
                channels.rxChannelEn, channels.txChannelEn);
    return channels;
}

// Bit depth and format share the fmt word as two-bit codes. The message shifts and masks each one
// out, so it shows codes from 0 to 3 and not a number of bits.
AdcOutConfig adcOutConfig(DeviceMap map)
{
    AdcOutConfig adcOut{};
    readAdcOutConfig(adcOut);
    std::printf("Device map %u : Calling rlSetAdcOutConfig With [%d]ADC Bits and [%d]ADC Format \n\n", map,
                static_cast<int>((adcOut.fmt >> kAdcOutBitsShift) & 3u),
                static_cast<int>((adcOut.fmt >> kAdcOutFormatShift) & 3u));
    return adcOut;
}

// Fields not set here stay zero. The CRC type comes from the same link state that MMWL_deviceInit
// sends to the MasterSS, which keeps both settings equal. The two zeros in the message are
// literals, not read from the record, so a change to those controls needs a change here too.
RfDeviceConfig rfDeviceConfig(DeviceMap map)
{
    RfDeviceConfig device{};
    device.aeDirection = 5;
    device.aeCrcConfig = frontendState().link.crcType;
    std::printf("Device map %u : Calling rlRfSetDeviceCfg With bssAnaControl = [%d] and bssDigCtrl = [%d]\n\n", map, 0,
                0);
    return device;
}

LdoBypassConfig ldoBypassConfig(DeviceMap map)
{
    std::printf("Device map %u : Calling rlRfSetLdoBypassConfig With Bypass [%d] \n\n", map, 0);
    return LdoBypassConfig{};
}

ApllSynthBwConfig apllSynthBwConfig()
{
    ApllSynthBwConfig apll{};
    apll.synthIcpTrim = 0x03;
    apll.synthRzTrim = 0x08;
    apll.vcoIcpTrim = 0x26;
    apll.vcoRzTrim = 0x09;
    return apll;
}

}  // namespace

// Resets the chips one after another, driving each through level 0 and then level 1. A failing
// chip does not stop the rest. The codes are ORed together, so 0 means that every reset call
// succeeded, while a nonzero value after several failures may match none of the single codes.
std::int32_t MMWL_fullResetDevices(DeviceMap map)
{
    std::int32_t result = 0;
    for (int n = 0; n < kMaxChips; ++n) {
        if (!hasChip(map, n)) {
            continue;
        }
        DeviceContext* context = rlsGetDeviceContext(static_cast<std::uint8_t>(n));
        if (context == nullptr) {
            // A chip of the map without a context counts as a failure, but the remaining chips are
            // still reset.
            result |= -11;
            continue;
        }
        result |= rlsFullReset(context, 0);
        result |= rlsFullReset(context, 1);
    }
    return result;
}

// Sets the SOP mode first and resets afterwards, so that the chips come out of reset with the mode
// already in place. The delay between the two runs even when setting the mode failed.
std::int32_t MMWL_devicePowerUp(DeviceMap map)
{
    const std::int32_t sop = rlsSOPControl(kSopModeFunctional);
    rlsDelayMs(1);
    if (sop != 0) {
        std::printf("== Device map %u : SOP %d mode failed with error %d\n\n", map, kSopModeFunctional, sop);
        return -1;
    }
    std::printf("== Device map %u : SOP %d mode successful\n\n", map, kSopModeFunctional);

    const std::int32_t reset = MMWL_fullResetDevices(map);
    if (reset != 0) {
        std::printf("== Device map %u : Device reset failed with error %d \n\n", map, reset);
        return -1;
    }
    std::printf("== Device map %u : Device reset successful\n\n", map);

    // This compares the whole map and does not test the master's bit: map 1 takes the master's
    // power-on, while 2, 14 or 15 are all added as further devices.
    if (map != 1) {
        return addSlaves(map);
    }
    const std::int32_t result = MMWL_powerOnDevice(map);
    if (result != kMmwlOk) {
        std::printf("Device map %u : mmWave Device Power on failed with error %d \n\n", map, result);
        return -1;
    }
    std::printf("Device map %u : mmWave Device Power on success\n\n", map);
    return 0;
}

// Needs chips that are already powered up. The optional firmware download comes first, then the
// MasterSS CRC type, then RF power-up, and only then the channel and ADC settings.
std::int32_t MMWL_deviceInit(DeviceMap map)
{
    if (frontendState().cascade.settings.EnableFwDownload) {
        std::printf("==========================Firmware Download==========================\n");
        std::printf("Device map %u : Meta Image download started\n\n", map);
        const std::int32_t downloaded = MMWL_fileDwld(map, kFirmwareImageBytes);
        std::printf("Device map %u : Meta Image download complete ret = %d\n\n", map, downloaded);
        if (downloaded != 0) {
            std::printf("Device map %u : Firmware update failed with error %d \n\n", map, downloaded);
            return -1;
        }
        std::printf("Device map %u : Firmware update successful\n\n", map);
        std::printf("=====================================================================\n");
    }

    DeviceMiscConfig misc{};
    misc.crcType = frontendState().link.crcType;
    if (!sendReported(MmwlCall::DeviceSetMiscConfig, map, misc, "Device map %u : CRC Type set for MasterSS success\n\n",
                      "Device map %u : CRC Type set for MasterSS failed with error code %d \n\n")) {
        return -1;
    }

    const std::int32_t rf = MMWL_rfPowerUpAndVersions(map);
    if (rf != kMmwlOk) {
        std::printf("Device map %u : Radar/RF subsystem Power up failed with error %d \n\n", map, rf);
        return -1;
    }
    std::printf("Device map %u : Radar/RF subsystem Power up successful\n\n", map);
    std::printf("======================Basic/Static Configuration======================\n");

    // The cascading value is 1 for the master alone and 2 for any other map.
    if (!sendReported(MmwlCall::SetChannelConfig, map, channelConfig(map, map == 1 ? 1 : 2),
                      "Device map %u : Channel Configuration success\n\n",
                      "Device map %u : Channel Config failed with error code %d\n\n")) {
        return -1;
    }
    if (!sendReported(MmwlCall::SetAdcOutConfig, map, adcOutConfig(map),
                      "Device map %u : AdcOut Configuration success\n\n",
                      "Device map %u : AdcOut Config failed with error code %d\n\n")) {
        return -1;
    }
    return 0;
}

// Sends the settings one at a time and leaves at the first failure. Those already sent are not
// rolled back, so after -1 the chips may be partly configured.
std::int32_t MMWL_basicStaticConfig(DeviceMap map)
{
    if (!sendReported(MmwlCall::RfSetDeviceCfg, map, rfDeviceConfig(map),
                      "Device map %u : RF Device Configuration success\n\n",
                      "Device map %u : RF Device Config failed with error code %d\n\n")) {
        return -1;
    }
    if (!sendReported(MmwlCall::RfSetLdoBypassConfig, map, ldoBypassConfig(map),
                      "Device map %u : LDO Bypass Configuration success\n\n",
                      "Device map %u : LDO Bypass Config failed with error code %d\n\n")) {
        return -1;
    }
    DataFormatConfig dataFormat{};
    readDataFormatConfig(dataFormat);
    if (!sendReported(MmwlCall::DeviceSetDataFmtConfig, map, dataFormat,
                      "Device map %u : Data format Configuration success\n\n",
                      "Device map %u : Data format Configuration failed with error code %d\n\n")) {
        return -1;
    }
    LowPowerConfig lowPower{};
    readLowPowerConfig(lowPower);
    if (!sendReported(MmwlCall::SetLowPowerModeConfig, map, lowPower,
                      "Device map %u : Low Power Configuration success\n\n",
                      "Device map %u : Low Power Configuration failed with error %d \n\n")) {
        return -1;
    }
    if (!sendReported(MmwlCall::ApllSynthBwConfig, map, apllSynthBwConfig(),
                      "Device map %u : APLL Synth BW Configuration success\n\n",
                      "Device map %u : APLL Synth BW Configuration failed with error %d \n\n")) {
        return -1;
    }
    // Only the exact value 1 adds this last setting; otherwise no misc control record is sent from
    // here.
    if (frontendState().cascade.settings.LinkAdvChirpTest == 1) {
        RfMiscConfig misc{};
        misc.miscCtl = kRfMiscControl;
        if (!sendReported(MmwlCall::RfSetMiscConfig, map, misc,
                          "Device map %u : Misc control configuration success\n\n",
                          "Device map %u : Misc control configuration failed with error code %d \n\n")) {
            return -1;
        }
    }
    return 0;
}

// On failure the status bits are left as they were, so the chips still count as powered.
std::int32_t MMWL_powerOff(DeviceMap map)
{
    // Powering the master off also shuts the library down.
    const std::int32_t result = map == 1 ? rlDevicePowerOff() : fanOutMap(MmwlCall::DeviceRemoveDevices, map);
    if (result != kMmwlOk) {
        std::printf("Device map %u : Power Off API failed with error code %d \n\n", map, result);
        return -1;
    }
    std::printf("Device map %u : Power Off API success\n\n", map);
    // One lock spans all three clears, so code that takes the same lock never sees a map with only
    // some of them done. This is why the Locked variants are used.
    StatusLockGuard lock;
    clearStatusBitsLocked(StatusByte::RfInit, map);
    clearStatusBitsLocked(StatusByte::MssPowerUp, map);
    clearStatusBitsLocked(StatusByte::BssPowerUp, map);
    return 0;
}

// Unlike the same step in MMWL_basicStaticConfig, this prints nothing itself and returns the send
// result unchanged.
std::int32_t MMWL_dataFmtConfig(DeviceMap map)
{
    DataFormatConfig dataFormat{};
    readDataFormatConfig(dataFormat);
    return fanOutRecord(MmwlCall::DeviceSetDataFmtConfig, map, &dataFormat);
}

std::int32_t MMWL_ldoBypassConfig(DeviceMap map)
{
    LdoBypassConfig ldo = ldoBypassConfig(map);
    return fanOutRecord(MmwlCall::RfSetLdoBypassConfig, map, &ldo);
}

std::int32_t MMWL_adcOutConfig(DeviceMap map)
{
    AdcOutConfig adcOut = adcOutConfig(map);
    return fanOutRecord(MmwlCall::SetAdcOutConfig, map, &adcOut);
}

std::int32_t MMWL_rfDeviceConfig(DeviceMap map)
{
    RfDeviceConfig device = rfDeviceConfig(map);
    return fanOutRecord(MmwlCall::RfSetDeviceCfg, map, &device);
}

// The caller chooses the cascading value here; it is not derived from the map as in
// MMWL_deviceInit.
std::int32_t MMWL_channelConfig(DeviceMap map, std::uint16_t cascading)
{
    ChannelConfig channels = channelConfig(map, cascading);
    return fanOutRecord(MmwlCall::SetChannelConfig, map, &channels);
}

// Sends the record whatever LinkAdvChirpTest says; the check belongs to MMWL_basicStaticConfig.
std::int32_t MMWL_rfMiscConfig(DeviceMap map)
{
    RfMiscConfig misc{};
    misc.miscCtl = kRfMiscControl;
    return fanOutRecord(MmwlCall::RfSetMiscConfig, map, &misc);
}

std::int32_t MMWL_deviceMiscConfig(DeviceMap map)
{
    DeviceMiscConfig misc{};
    misc.crcType = frontendState().link.crcType;
    return fanOutRecord(MmwlCall::DeviceSetMiscConfig, map, &misc);
}

std::int32_t MMWL_lowPowerConfig(DeviceMap map)
{
    LowPowerConfig lowPower{};
    readLowPowerConfig(lowPower);
    return fanOutRecord(MmwlCall::SetLowPowerModeConfig, map, &lowPower);
}

std::int32_t MMWL_apllSynthBwConfig(DeviceMap map)
{
    ApllSynthBwConfig apll = apllSynthBwConfig();
    return fanOutRecord(MmwlCall::ApllSynthBwConfig, map, &apll);
}

// Returns 0 only once the measurement report has arrived from the map, not merely when the command
// was accepted. A failed send returns at once without waiting.
std::int32_t MMWL_gpAdcConfig(DeviceMap map)
{
    GpAdcConfig gpAdc{};
    // 0x3F sets the six low bits, one for each input filled in below.
    gpAdc.enable = 0x3F;
    // Bytes 2, 4, ... 12 of the record: the sample count of each of the six inputs.
    for (int input = 0; input < 6; ++input) {
        // Steps over every second entry: inputs 0 to 5 write indices 0, 2, 4, 6, 8 and 10, and the
        // entries between stay zero.
        gpAdc.numOfSamples[2 * input] = 32;
    }
    const std::int32_t result = fanOutRecord(MmwlCall::SetGpAdcConfig, map, &gpAdc);
    if (result != kMmwlOk) {
        return result;
    }
    return waitForStatusBits(StatusByte::GpAdcReport, map, kGpAdcReportReads) ? 0 : kMmwlErrRespTimeout;
}
