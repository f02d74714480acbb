#pragma once

// Entry points of the chip control library. Every command goes to each chip of
// the map in turn, one command at a time across the process, and returns 0,
// a negative library code (mmwl_errors.h) or the first chip's non-zero status.
// Commands whose record the system never builds take kOpaqueRecordBytes raw
// bytes.

#include <mmwavelink/mmwl_client.h>
#include <mmwavelink/mmwl_records.h>

#include <cstdint>

constexpr std::uint16_t kOpaqueRecordBytes = 16;

// Initialises the library with a copy of the callbacks, opens and enables the
// chips of the map. The chips announce their boot with the MSS power-up event.
std::int32_t rlDevicePowerOn(DeviceMap map, MmwlClientCallbacks callbacks);
// Adds chips to an initialised library, as rlDevicePowerOn does.
std::int32_t rlDeviceAddDevices(DeviceMap map);
// Disables and closes the chips of the map; no command goes out.
std::int32_t rlDeviceRemoveDevices(DeviceMap map);
// Removes every chip and shuts the library down.
std::int32_t rlDevicePowerOff(void);

std::int32_t rlDriverConfigureAckTimeout(std::uint32_t ackTimeoutMs);

std::int32_t rlSetAdcOutConfig(DeviceMap map, AdcOutConfig* data);
std::int32_t rlSetLowPowerModeConfig(DeviceMap map, LowPowerConfig* data);
std::int32_t rlSetChannelConfig(DeviceMap map, ChannelConfig* data);
std::int32_t rlSetBpmChirpConfig(DeviceMap map, void* data);
std::int32_t rlCalibrationDataRestoreConfig(DeviceMap map, CalibrationDataRecord* data);
std::int32_t rlSetFrameConfig(DeviceMap map, FrameConfig* data);
std::int32_t rlSetAdvChirpConfig(DeviceMap map, AdvChirpConfig* data);
std::int32_t rlSetAdvFrameConfig(DeviceMap map, AdvFrameConfig* data);
std::int32_t rlRfDynamicPowerSave(DeviceMap map, void* data);
std::int32_t rlRfDfeRxStatisticsReport(DeviceMap map, void* data);
std::int32_t rlSetContModeConfig(DeviceMap map, ContModeConfig* data);
std::int32_t rlEnableContMode(DeviceMap map, void* data);
std::int32_t rlDeviceSetDataFmtConfig(DeviceMap map, DataFormatConfig* data);
std::int32_t rlDeviceSetDataPathConfig(DeviceMap map, DataPathConfig* data);
std::int32_t rlDeviceSetMiscConfig(DeviceMap map, DeviceMiscConfig* data);
std::int32_t rlDeviceSetLaneConfig(DeviceMap map, void* data);
std::int32_t rlDeviceSetDataPathClkConfig(DeviceMap map, DataPathClockConfig* data);
std::int32_t rlDeviceSetLvdsLaneConfig(DeviceMap map, void* data);
std::int32_t rlDeviceSetContStreamingModeConfig(DeviceMap map, void* data);
std::int32_t rlDeviceSetCsi2Config(DeviceMap map, Csi2LaneConfig* data);
std::int32_t rlDeviceSetHsiClk(DeviceMap map, HsiClockConfig* data);
std::int32_t rlRfSetLdoBypassConfig(DeviceMap map, LdoBypassConfig* data);
std::int32_t rlSetGpAdcConfig(DeviceMap map, GpAdcConfig* data);
std::int32_t rlRfSetDeviceCfg(DeviceMap map, RfDeviceConfig* data);
std::int32_t rlRfSetPALoopbackConfig(DeviceMap map, void* data);
std::int32_t rlRfSetPSLoopbackConfig(DeviceMap map, void* data);
std::int32_t rlRfSetIFLoopbackConfig(DeviceMap map, void* data);
std::int32_t rlRfSetProgFiltCoeffRam(DeviceMap map, ProgFilterCoeffRam* data);
std::int32_t rlRfSetProgFiltConfig(DeviceMap map, ProgFilterConfig* data);
std::int32_t rlRfSetMiscConfig(DeviceMap map, RfMiscConfig* data);
std::int32_t rlRfSetCalMonTimeUnitConfig(DeviceMap map, void* data);
std::int32_t rlRfSetCalMonFreqLimitConfig(DeviceMap map, void* data);
std::int32_t rlRfInitCalibConfig(DeviceMap map, RfInitCalibConfig* data);
std::int32_t rlRfRunTimeCalibConfig(DeviceMap map, void* data);
std::int32_t rlSetMsg14Sb0(DeviceMap map, void* data);
std::int32_t rlCalibrationDataStoreConfig(DeviceMap map, CalibrationDataRecord* data);
std::int32_t rlDeviceSetTestPatternConfig(DeviceMap map, void* data);
std::int32_t rlSetMsg4Sb10(DeviceMap map, void* data);
std::int32_t rlSetMsg14Sb4(DeviceMap map, void* data);
std::int32_t rlSetMsg8Sb11(DeviceMap map, void* data);
std::int32_t rlRfTxPhShiftMonConfig(DeviceMap map, void* data);
std::int32_t rlSetMsg14Sb31(DeviceMap map, void* data);
std::int32_t rlSetMsg14Sb27(DeviceMap map, void* data);
std::int32_t rlSetMsg14Sb28(DeviceMap map, void* data);
std::int32_t rlSetMsg8Sb13(DeviceMap map, void* data);
std::int32_t rlSetMsg14Sb2(DeviceMap map, void* data);
std::int32_t rlDeviceLatentFaultTests(DeviceMap map, void* data);
std::int32_t rlDeviceEnablePeriodicTests(DeviceMap map, void* data);
std::int32_t rlSetMsg8Sb14(DeviceMap map, void* data);
std::int32_t rlSetMsg8Sb19(DeviceMap map, void* data);
std::int32_t rlDeviceMcuClkConfig(DeviceMap map, void* data);
std::int32_t rlPhShiftCalibrationDataRestoreConfig(DeviceMap map, PhShiftCalibrationRecord* data);
std::int32_t rlSetMsg8Sb18(DeviceMap map, void* data);
std::int32_t rlDevicePmicClkConfig(DeviceMap map, void* data);
std::int32_t rlDynamicChirpEnable(DeviceMap map, DynChirpEnable* data);
std::int32_t rlSetMsg14Sb13(DeviceMap map, void* data);
std::int32_t rlSetMsg14Sb3(DeviceMap map, void* data);
std::int32_t rlSetMsg14Sb18(DeviceMap map, void* data);
std::int32_t rlSetMsg14Sb24(DeviceMap map, void* data);
std::int32_t rlSetMsg14Sb23(DeviceMap map, void* data);
std::int32_t rlSetMsg14Sb22(DeviceMap map, void* data);
std::int32_t rlRfTxIntAnaSignalsMonConfig(DeviceMap map, void* data);
std::int32_t rlSetMsg14Sb26(DeviceMap map, void* data);
std::int32_t rlSetMsg14Sb25(DeviceMap map, void* data);
std::int32_t rlSetMsg14Sb17(DeviceMap map, void* data);
std::int32_t rlRfTxPowrMonConfig(DeviceMap map, void* data);
std::int32_t rlSetMsg14Sb5(DeviceMap map, void* data);
std::int32_t rlSetMsg14Sb29(DeviceMap map, void* data);
std::int32_t rlSetMsg14Sb6(DeviceMap map, void* data);
std::int32_t rlSetMsg14Sb1(DeviceMap map, void* data);
std::int32_t rlRfTxBallbreakMonConfig(DeviceMap map, void* data);
std::int32_t rlPhShiftCalibrationDataStoreConfig(DeviceMap map, PhShiftCalibrationRecord* data);
std::int32_t rlGetMsg17Sb0(DeviceMap map, void* data);
std::int32_t rlGetMsg519Sb0(DeviceMap map, void* data);
std::int32_t rlGetAdvFrameConfig(DeviceMap map, AdvFrameConfig* data);
std::int32_t rlSetTestSourceConfig(DeviceMap map, void* data);
std::int32_t rlTestSourceEnable(DeviceMap map, void* data);
// Fills the chip's firmware versions and this library's version.
std::int32_t rlDeviceGetVersion(DeviceMap map, DeviceVersion* data);
// The chip's die ID.
std::int32_t rlGetMsg17Sb3(DeviceMap map, DieId* data);
std::int32_t rlMonTypeTrigConfig(DeviceMap map, void* data);
std::int32_t rlApllSynthBwConfig(DeviceMap map, ApllSynthBwConfig* data);
std::int32_t rlDeviceSetDebugSigEnableConfig(DeviceMap map, void* data);
std::int32_t rlDeviceSetHsiDelayDummyConfig(DeviceMap map, void* data);
std::int32_t rlSetAdvChirpLUTConfig(DeviceMap map, void* data);
std::int32_t rlFrameStartStop(DeviceMap map, FrameStartStop* data);
std::int32_t rlGetMsg17Sb4(DeviceMap map, void* data);
std::int32_t rlSetAdvChirpDynLUTAddrOffConfig(DeviceMap map, void* data);
std::int32_t rlRfGetTemperatureReport(DeviceMap map, void* data);

// Starts the RF subsystem; the chip answers with the BSS power-up event.
std::int32_t rlDeviceRfStart(DeviceMap map);
// Runs the RF initialisation; the chip answers with the RF-init event.
std::int32_t rlRfInit(DeviceMap map);
std::int32_t rlSensorStart(DeviceMap map);
std::int32_t rlSensorStop(DeviceMap map);

std::int32_t rlSetProfileConfig(DeviceMap map, std::uint16_t count, ProfileConfig* data);
std::int32_t rlSetChirpConfig(DeviceMap map, std::uint16_t count, ChirpConfig* data);
std::int32_t rlRfSetPhaseShiftConfig(DeviceMap map, std::uint16_t count, PhaseShiftConfig* data);
// Sends one chunk of a download stream with the number of chunks that follow it.
std::int32_t rlDeviceFileDownload(DeviceMap map, FileDownloadChunk* chunk, std::uint16_t remainingChunks);
// Sends count dynamic chirp records, given as an array of pointers.
std::int32_t rlDynamicChirpConfig(DeviceMap map, std::uint16_t count, DynChirpConfig** data);
std::int32_t rlSetMsg8Sb16Multi(DeviceMap map, std::uint16_t count, void* data);
std::int32_t rlGetProfileConfig(DeviceMap map, std::uint16_t profileId, ProfileConfig* data);
// Reads the chirp entries first to last into last - first + 1 records.
std::int32_t rlGetChirpConfig(DeviceMap map, std::uint16_t first, std::uint16_t last, ChirpConfig* data);

// Packs the four LUT entries of one chirp parameter at the fill position of the
// buffer (at most kAdvChirpLutBytes) and gives the bytes it used, padded to 4.
std::int32_t rlDevSetFillLUTBuff(const AdvChirpLutFillParams* params, const std::uint8_t* entries,
                                 std::uint8_t* lutBuffer, std::uint16_t* bytesUsed);
// Loads numBytes of a LUT buffer into the chip at the given LUT address offset.
std::int32_t rlSetMultiAdvChirpLUTConfig(DeviceMap map, AdvChirpLutLoad* load, std::uint8_t* data);
