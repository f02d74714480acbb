// The chip commands of the library, one row each, in the order of the front end's function table. To find
// a command, grep its entry point's name: its row gives all of it. Every place that knows a command is made
// from its row: the entry point's declaration (mmwl_api.h) and definition (entry_points.cpp), the message id
// (mmwl::Command, mmwl_commands.h), the slot's name (MmwlCall) and the slot itself (gMmwlFunctionTable).
// A command is added, moved or changed here only.
//
// Columns:
//   slot        place in the function table: 0-87 its record calls, 88-93 its map calls, 94-100 its counted
//               calls. The table is filled in row order, which its build checks against the slots.
//   entryPoint  the library function
//   Name        the slot's name in MmwlCall and the command's in mmwl::Command
//   id          the message id the chip receives
//   Record      the record type the entry point takes; void for a record whose layout the system never
//               builds, which travels as kOpaqueRecordBytes raw bytes
//   body        the function of entry_points.cpp that carries the command out for the entry point: a send...
//               writes records to each chip of the map, a fetch... reads them from each
//
// Row kinds, by the entry point's arguments:
//   MMWL_RECORD_COMMAND(slot, entryPoint, Name, id, Record, body)   entryPoint(map, Record* data)
//   MMWL_MAP_COMMAND(slot, entryPoint, Name, id)                    entryPoint(map): the command without a record
//   MMWL_MAP_NO_COMMAND(slot, entryPoint, Name)                     entryPoint(map): no command, the library adds
//                                                                   or removes chips (defined in device_power.cpp)
//   MMWL_COUNTED_COMMAND(slot, entryPoint, Name, id, Record, body)  entryPoint(map, count, Record* data)
//   MMWL_DOWNLOAD_COMMAND(slot, entryPoint, Name, id)               entryPoint(map, chunk, remainingChunks),
//                                                                   written out in entry_points.cpp; its slot
//                                                                   holds the front end's MMWL_fileDownloadThunk
//   MMWL_UNSLOTTED_COMMAND(entryPoint, Name, id)                    a command whose entry point has no slot and
//                                                                   is written out
//
// Each place made from the list defines the kinds it needs and then includes this file; the kinds it leaves
// undefined make nothing there. Hence no include guard.

#ifndef MMWL_RECORD_COMMAND
#define MMWL_RECORD_COMMAND(slot, entryPoint, Name, id, Record, body)
#endif
#ifndef MMWL_MAP_COMMAND
#define MMWL_MAP_COMMAND(slot, entryPoint, Name, id)
#endif
#ifndef MMWL_MAP_NO_COMMAND
#define MMWL_MAP_NO_COMMAND(slot, entryPoint, Name)
#endif
#ifndef MMWL_COUNTED_COMMAND
#define MMWL_COUNTED_COMMAND(slot, entryPoint, Name, id, Record, body)
#endif
#ifndef MMWL_DOWNLOAD_COMMAND
#define MMWL_DOWNLOAD_COMMAND(slot, entryPoint, Name, id)
#endif
#ifndef MMWL_UNSLOTTED_COMMAND
#define MMWL_UNSLOTTED_COMMAND(entryPoint, Name, id)
#endif

MMWL_RECORD_COMMAND(0, rlSetAdcOutConfig, SetAdcOutConfig, 0x100, AdcOutConfig, sendRecord)
MMWL_RECORD_COMMAND(1, rlSetLowPowerModeConfig, SetLowPowerModeConfig, 0x101, LowPowerConfig, sendRecord)
MMWL_RECORD_COMMAND(2, rlSetChannelConfig, SetChannelConfig, 0x102, ChannelConfig, sendRecord)
MMWL_RECORD_COMMAND(3, rlSetBpmChirpConfig, SetBpmChirpConfig, 0x103, void, sendRecord)
MMWL_RECORD_COMMAND(4, rlCalibrationDataRestoreConfig, CalibrationDataRestoreConfig, 0x104, CalibrationDataRecord,
                    sendRecord)
MMWL_RECORD_COMMAND(5, rlSetFrameConfig, SetFrameConfig, 0x105, FrameConfig, sendRecord)
MMWL_RECORD_COMMAND(6, rlSetAdvChirpConfig, SetAdvChirpConfig, 0x106, AdvChirpConfig, sendRecord)
MMWL_RECORD_COMMAND(7, rlSetAdvFrameConfig, SetAdvFrameConfig, 0x107, AdvFrameConfig, sendRecord)
MMWL_RECORD_COMMAND(8, rlRfDynamicPowerSave, RfDynamicPowerSave, 0x108, void, sendRecord)
MMWL_RECORD_COMMAND(9, rlRfDfeRxStatisticsReport, RfDfeRxStatisticsReport, 0x109, void, fetchRecord)
MMWL_RECORD_COMMAND(10, rlSetContModeConfig, SetContModeConfig, 0x10A, ContModeConfig, sendRecord)
MMWL_RECORD_COMMAND(11, rlEnableContMode, EnableContMode, 0x10B, void, sendRecord)
MMWL_RECORD_COMMAND(12, rlDeviceSetDataFmtConfig, DeviceSetDataFmtConfig, 0x10C, DataFormatConfig, sendRecord)
MMWL_RECORD_COMMAND(13, rlDeviceSetDataPathConfig, DeviceSetDataPathConfig, 0x10D, DataPathConfig, sendRecord)
MMWL_RECORD_COMMAND(14, rlDeviceSetMiscConfig, DeviceSetMiscConfig, 0x10E, DeviceMiscConfig, sendRecord)
MMWL_RECORD_COMMAND(15, rlDeviceSetLaneConfig, DeviceSetLaneConfig, 0x10F, void, sendRecord)
MMWL_RECORD_COMMAND(16, rlDeviceSetDataPathClkConfig, DeviceSetDataPathClkConfig, 0x110, DataPathClockConfig,
                    sendRecord)
MMWL_RECORD_COMMAND(17, rlDeviceSetLvdsLaneConfig, DeviceSetLvdsLaneConfig, 0x111, void, sendRecord)
MMWL_RECORD_COMMAND(18, rlDeviceSetContStreamingModeConfig, DeviceSetContStreamingModeConfig, 0x112, void, sendRecord)
MMWL_RECORD_COMMAND(19, rlDeviceSetCsi2Config, DeviceSetCsi2Config, 0x113, Csi2LaneConfig, sendRecord)
MMWL_RECORD_COMMAND(20, rlDeviceSetHsiClk, DeviceSetHsiClk, 0x114, HsiClockConfig, sendRecord)
MMWL_RECORD_COMMAND(21, rlRfSetLdoBypassConfig, RfSetLdoBypassConfig, 0x115, LdoBypassConfig, sendRecord)
MMWL_RECORD_COMMAND(22, rlSetGpAdcConfig, SetGpAdcConfig, 0x116, GpAdcConfig, sendRecord)
MMWL_RECORD_COMMAND(23, rlRfSetDeviceCfg, RfSetDeviceCfg, 0x117, RfDeviceConfig, sendRecord)
MMWL_RECORD_COMMAND(24, rlRfSetPALoopbackConfig, RfSetPALoopbackConfig, 0x118, void, sendRecord)
MMWL_RECORD_COMMAND(25, rlRfSetPSLoopbackConfig, RfSetPSLoopbackConfig, 0x119, void, sendRecord)
MMWL_RECORD_COMMAND(26, rlRfSetIFLoopbackConfig, RfSetIFLoopbackConfig, 0x11A, void, sendRecord)
MMWL_RECORD_COMMAND(27, rlRfSetProgFiltCoeffRam, RfSetProgFiltCoeffRam, 0x11B, ProgFilterCoeffRam, sendRecord)
MMWL_RECORD_COMMAND(28, rlRfSetProgFiltConfig, RfSetProgFiltConfig, 0x11C, ProgFilterConfig, sendRecord)
MMWL_RECORD_COMMAND(29, rlRfSetMiscConfig, RfSetMiscConfig, 0x11D, RfMiscConfig, sendRecord)
MMWL_RECORD_COMMAND(30, rlRfSetCalMonTimeUnitConfig, RfSetCalMonTimeUnitConfig, 0x11E, void, sendRecord)
MMWL_RECORD_COMMAND(31, rlRfSetCalMonFreqLimitConfig, RfSetCalMonFreqLimitConfig, 0x11F, void, sendRecord)
MMWL_RECORD_COMMAND(32, rlRfInitCalibConfig, RfInitCalibConfig, 0x120, RfInitCalibConfig, sendRecord)
MMWL_RECORD_COMMAND(33, rlRfRunTimeCalibConfig, RfRunTimeCalibConfig, 0x121, void, sendRecord)
MMWL_RECORD_COMMAND(34, rlSetMsg14Sb0, SetMsg14Sb0, 0x122, void, sendRecord)
MMWL_RECORD_COMMAND(35, rlCalibrationDataStoreConfig, CalibrationDataStoreConfig, 0x123, CalibrationDataRecord,
                    fetchRecord)
MMWL_RECORD_COMMAND(36, rlDeviceSetTestPatternConfig, DeviceSetTestPatternConfig, 0x124, void, sendRecord)
MMWL_RECORD_COMMAND(37, rlSetMsg4Sb10, SetMsg4Sb10, 0x125, void, sendRecord)
MMWL_RECORD_COMMAND(38, rlSetMsg14Sb4, SetMsg14Sb4, 0x126, void, sendRecord)
MMWL_RECORD_COMMAND(39, rlSetMsg8Sb11, SetMsg8Sb11, 0x127, void, sendRecord)
MMWL_RECORD_COMMAND(40, rlRfTxPhShiftMonConfig, RfTxPhShiftMonConfig, 0x128, void, sendRecord)
MMWL_RECORD_COMMAND(41, rlSetMsg14Sb31, SetMsg14Sb31, 0x129, void, sendRecord)
MMWL_RECORD_COMMAND(42, rlSetMsg14Sb27, SetMsg14Sb27, 0x12A, void, sendRecord)
MMWL_RECORD_COMMAND(43, rlSetMsg14Sb28, SetMsg14Sb28, 0x12B, void, sendRecord)
MMWL_RECORD_COMMAND(44, rlSetMsg8Sb13, SetMsg8Sb13, 0x12C, void, sendRecord)
MMWL_RECORD_COMMAND(45, rlSetMsg14Sb2, SetMsg14Sb2, 0x12D, void, sendRecord)
MMWL_RECORD_COMMAND(46, rlDeviceLatentFaultTests, DeviceLatentFaultTests, 0x12E, void, sendRecord)
MMWL_RECORD_COMMAND(47, rlDeviceEnablePeriodicTests, DeviceEnablePeriodicTests, 0x12F, void, sendRecord)
MMWL_RECORD_COMMAND(48, rlSetMsg8Sb14, SetMsg8Sb14, 0x130, void, sendRecord)
MMWL_RECORD_COMMAND(49, rlSetMsg8Sb19, SetMsg8Sb19, 0x131, void, sendRecord)
MMWL_RECORD_COMMAND(50, rlDeviceMcuClkConfig, DeviceMcuClkConfig, 0x132, void, sendRecord)
MMWL_RECORD_COMMAND(51, rlPhShiftCalibrationDataRestoreConfig, PhShiftCalibrationDataRestoreConfig, 0x133,
                    PhShiftCalibrationRecord, sendRecord)
MMWL_RECORD_COMMAND(52, rlSetMsg8Sb18, SetMsg8Sb18, 0x134, void, sendRecord)
MMWL_RECORD_COMMAND(53, rlDevicePmicClkConfig, DevicePmicClkConfig, 0x135, void, sendRecord)
MMWL_RECORD_COMMAND(54, rlDynamicChirpEnable, DynamicChirpEnable, 0x136, DynChirpEnable, sendRecord)
MMWL_RECORD_COMMAND(55, rlSetMsg14Sb13, SetMsg14Sb13, 0x137, void, sendRecord)
MMWL_RECORD_COMMAND(56, rlSetMsg14Sb3, SetMsg14Sb3, 0x138, void, sendRecord)
MMWL_RECORD_COMMAND(57, rlSetMsg14Sb18, SetMsg14Sb18, 0x139, void, sendRecord)
MMWL_RECORD_COMMAND(58, rlSetMsg14Sb24, SetMsg14Sb24, 0x13A, void, sendRecord)
MMWL_RECORD_COMMAND(59, rlSetMsg14Sb23, SetMsg14Sb23, 0x13B, void, sendRecord)
MMWL_RECORD_COMMAND(60, rlSetMsg14Sb22, SetMsg14Sb22, 0x13C, void, sendRecord)
MMWL_RECORD_COMMAND(61, rlRfTxIntAnaSignalsMonConfig, RfTxIntAnaSignalsMonConfig, 0x13D, void, sendRecord)
MMWL_RECORD_COMMAND(62, rlSetMsg14Sb26, SetMsg14Sb26, 0x13E, void, sendRecord)
MMWL_RECORD_COMMAND(63, rlSetMsg14Sb25, SetMsg14Sb25, 0x13F, void, sendRecord)
MMWL_RECORD_COMMAND(64, rlSetMsg14Sb17, SetMsg14Sb17, 0x140, void, sendRecord)
MMWL_RECORD_COMMAND(65, rlRfTxPowrMonConfig, RfTxPowrMonConfig, 0x141, void, sendRecord)
MMWL_RECORD_COMMAND(66, rlSetMsg14Sb5, SetMsg14Sb5, 0x142, void, sendRecord)
MMWL_RECORD_COMMAND(67, rlSetMsg14Sb29, SetMsg14Sb29, 0x143, void, sendRecord)
MMWL_RECORD_COMMAND(68, rlSetMsg14Sb6, SetMsg14Sb6, 0x144, void, sendRecord)
MMWL_RECORD_COMMAND(69, rlSetMsg14Sb1, SetMsg14Sb1, 0x145, void, sendRecord)
MMWL_RECORD_COMMAND(70, rlRfTxBallbreakMonConfig, RfTxBallbreakMonConfig, 0x146, void, sendRecord)
MMWL_RECORD_COMMAND(71, rlPhShiftCalibrationDataStoreConfig, PhShiftCalibrationDataStoreConfig, 0x147,
                    PhShiftCalibrationRecord, fetchRecord)
MMWL_RECORD_COMMAND(72, rlGetMsg17Sb0, GetMsg17Sb0, 0x148, void, fetchRecord)
MMWL_RECORD_COMMAND(73, rlGetMsg519Sb0, GetMsg519Sb0, 0x149, void, fetchRecord)
MMWL_RECORD_COMMAND(74, rlGetAdvFrameConfig, GetAdvFrameConfig, 0x14A, AdvFrameConfig, fetchRecord)
MMWL_RECORD_COMMAND(75, rlSetTestSourceConfig, SetTestSourceConfig, 0x14B, void, sendRecord)
MMWL_RECORD_COMMAND(76, rlTestSourceEnable, TestSourceEnable, 0x14C, void, sendRecord)
// Fills the chip's firmware versions and this library's version.
MMWL_RECORD_COMMAND(77, rlDeviceGetVersion, DeviceGetVersion, 0x14D, DeviceVersion, fetchVersions)
// The chip's die ID.
MMWL_RECORD_COMMAND(78, rlGetMsg17Sb3, GetMsg17Sb3, 0x14E, DieId, fetchRecord)
MMWL_RECORD_COMMAND(79, rlMonTypeTrigConfig, MonTypeTrigConfig, 0x14F, void, sendRecord)
MMWL_RECORD_COMMAND(80, rlApllSynthBwConfig, ApllSynthBwConfig, 0x150, ApllSynthBwConfig, sendRecord)
MMWL_RECORD_COMMAND(81, rlDeviceSetDebugSigEnableConfig, DeviceSetDebugSigEnableConfig, 0x151, void, sendRecord)
MMWL_RECORD_COMMAND(82, rlDeviceSetHsiDelayDummyConfig, DeviceSetHsiDelayDummyConfig, 0x152, void, sendRecord)
// rlSetMultiAdvChirpLUTConfig sends the same command with a LUT offset and a length of its own.
MMWL_RECORD_COMMAND(83, rlSetAdvChirpLUTConfig, SetAdvChirpLUTConfig, 0x153, void, sendRecord)
MMWL_RECORD_COMMAND(84, rlFrameStartStop, FrameStartStop, 0x154, FrameStartStop, sendRecord)
MMWL_RECORD_COMMAND(85, rlGetMsg17Sb4, GetMsg17Sb4, 0x155, void, fetchRecord)
MMWL_RECORD_COMMAND(86, rlSetAdvChirpDynLUTAddrOffConfig, SetAdvChirpDynLUTAddrOffConfig, 0x156, void, sendRecord)
MMWL_RECORD_COMMAND(87, rlRfGetTemperatureReport, RfGetTemperatureReport, 0x157, void, fetchRecord)

// Opens and enables chips of an initialised library, as rlDevicePowerOn does.
MMWL_MAP_NO_COMMAND(88, rlDeviceAddDevices, DeviceAddDevices)
// Disables and closes the chips of the map; no command goes out.
MMWL_MAP_NO_COMMAND(89, rlDeviceRemoveDevices, DeviceRemoveDevices)
// Starts the RF subsystem; the chip answers with the BSS power-up event.
MMWL_MAP_COMMAND(90, rlDeviceRfStart, DeviceRfStart, 0x158)
// Runs the RF initialisation; the chip answers with the RF-init event.
MMWL_MAP_COMMAND(91, rlRfInit, RfInit, 0x159)
MMWL_MAP_COMMAND(92, rlSensorStart, SensorStart, 0x15A)
MMWL_MAP_COMMAND(93, rlSensorStop, SensorStop, 0x15B)

MMWL_COUNTED_COMMAND(94, rlSetProfileConfig, SetProfileConfig, 0x15C, ProfileConfig, sendRecords)
MMWL_COUNTED_COMMAND(95, rlSetChirpConfig, SetChirpConfig, 0x15D, ChirpConfig, sendRecords)
MMWL_COUNTED_COMMAND(96, rlRfSetPhaseShiftConfig, RfSetPhaseShiftConfig, 0x15E, PhaseShiftConfig, sendRecords)
// Sends one chunk of a download stream with the number of chunks that follow it, which the slot takes as
// its count.
MMWL_DOWNLOAD_COMMAND(97, rlDeviceFileDownload, DeviceFileDownload, 0x15F)
// Sends count dynamic chirp records, given as an array of pointers, one command each.
MMWL_COUNTED_COMMAND(98, rlDynamicChirpConfig, DynamicChirpConfig, 0x160, DynChirpConfig*, sendDynamicChirps)
MMWL_COUNTED_COMMAND(99, rlSetMsg8Sb16Multi, SetMsg8Sb16Multi, 0x161, void, sendRecords)
// Reads the profile whose id is given as the count.
MMWL_COUNTED_COMMAND(100, rlGetProfileConfig, GetProfileConfig, 0x162, ProfileConfig, fetchProfile)

// Reads the chirp entries first to last (mmwl_api.h).
MMWL_UNSLOTTED_COMMAND(rlGetChirpConfig, GetChirpConfig, 0x163)

#undef MMWL_RECORD_COMMAND
#undef MMWL_MAP_COMMAND
#undef MMWL_MAP_NO_COMMAND
#undef MMWL_COUNTED_COMMAND
#undef MMWL_DOWNLOAD_COMMAND
#undef MMWL_UNSLOTTED_COMMAND
