#pragma once

// Records of the chip control library: the configuration records filled from
// the mmWave configuration file, and the records the configuration steps build
// or read back. Each travels to or from a chip byte for byte, so layouts are
// fixed; fields nobody sets are reserved space left as the caller cleared it.

#include <cstddef>
#include <cstdint>

struct ChannelConfig {
    std::uint16_t rxChannelEn;
    std::uint16_t txChannelEn;
    std::uint16_t cascading;
    std::uint16_t cascadingPinoutCfg;
};

// One 32-bit word: ADC bits in bits 0-1, ADC output format in bits 16-17.
struct AdcOutConfig {
    std::uint32_t fmt;
};

constexpr std::uint32_t kAdcOutBitsShift = 0;
constexpr std::uint32_t kAdcOutFormatShift = 16;

struct DataFormatConfig {
    std::uint16_t rxChannelEn;
    std::uint16_t adcBits;
    std::uint16_t adcFmt;
    std::uint8_t iqSwapSel;
    std::uint8_t chInterleave;
    std::uint32_t reserved;
};

struct LowPowerConfig {
    std::uint16_t reserved;
    std::uint16_t lpAdcMode;
    std::uint32_t reserved2;
};

struct DataPathConfig {
    std::uint8_t intfSel;
    std::uint8_t transferFmtPkt0;
    std::uint8_t transferFmtPkt1;
    std::uint8_t cqConfig;
    std::uint8_t cq0TransSize;
    std::uint8_t cq1TransSize;
    std::uint8_t cq2TransSize;
    std::uint8_t reserved;
};

struct DataPathClockConfig {
    std::uint8_t laneClkCfg;
    std::uint8_t dataRate;
    std::uint16_t reserved;
};

struct HsiClockConfig {
    std::uint16_t hsiClk;
    std::uint16_t reserved;
};

struct Csi2LaneConfig {
    std::uint32_t lanePosPolSel;
    std::uint32_t reserved;
};

// Time constants count 10 ns; the byte after pfVcoSelect and the words at
// bytes 16, 30, 36 and 40 are what the dynamic profile update changes and
// compares, so the layout is fixed.
struct ProfileConfig {
    std::uint16_t profileId;
    std::uint8_t pfVcoSelect;
    std::uint8_t pfCalLutUpdate;
    std::uint32_t startFreqConst;
    std::uint32_t idleTimeConst;
    std::uint32_t adcStartTimeConst;
    std::uint32_t rampEndTime;
    std::uint32_t txOutPowerBackoffCode;
    std::uint32_t txPhaseShifter;
    std::int16_t freqSlopeConst;
    std::int16_t txStartTime;
    std::uint16_t numAdcSamples;
    std::uint16_t digOutSampleRate;
    std::uint8_t hpfCornerFreq1;
    std::uint8_t hpfCornerFreq2;
    std::uint16_t txCalibEnCfg;
    std::uint16_t rxGain;
    std::uint16_t reserved;
};
static_assert(offsetof(ProfileConfig, rampEndTime) == 16, "profile layout");
static_assert(offsetof(ProfileConfig, txStartTime) == 30, "profile layout");
static_assert(offsetof(ProfileConfig, hpfCornerFreq1) == 36, "profile layout");
static_assert(offsetof(ProfileConfig, rxGain) == 40, "profile layout");

struct ChirpConfig {
    std::uint16_t chirpStartIdx;
    std::uint16_t chirpEndIdx;
    std::uint16_t profileId;
    std::uint16_t reserved;
    std::uint32_t startFreqVar;
    std::uint16_t freqSlopeVar;
    std::uint16_t idleTimeVar;
    std::uint16_t adcStartTimeVar;
    std::uint16_t txEnable;
};

// framePeriodicity and frameTriggerDelay count 5 ns.
struct FrameConfig {
    std::uint16_t reserved0;
    std::uint16_t chirpStartIdx;
    std::uint16_t chirpEndIdx;
    std::uint16_t numLoops;
    std::uint16_t numFrames;
    std::uint16_t numAdcSamples;
    std::uint32_t framePeriodicity;
    std::uint16_t triggerSelect;
    std::uint16_t reserved1;
    std::uint32_t frameTriggerDelay;
};

constexpr int kMaxSubFrames = 4;

struct AdvFrameSubFrameSeq {
    std::uint16_t forceProfileIdx;
    std::uint16_t chirpStartIdx;
    std::uint16_t numOfChirps;
    std::uint16_t numLoops;
    std::uint32_t burstPeriodicity;
    std::uint16_t chirpStartIdxOffset;
    std::uint16_t numOfBurst;
    std::uint16_t numOfBurstLoops;
    std::uint16_t reserved0;
    std::uint32_t subFramePeriodicity;
    std::uint32_t reserved1;
};

struct AdvFrameSequence {
    std::uint8_t numOfSubFrames;
    std::uint8_t forceProfile;
    std::uint8_t loopBackCfg;
    std::uint8_t subFrameTrigger;
    AdvFrameSubFrameSeq subFrameCfg[kMaxSubFrames];
    std::uint16_t numFrames;
    std::uint16_t triggerSelect;
    std::uint32_t frameTrigDelay;
};

struct AdvFrameSubFrameData {
    std::uint32_t totalChirps;
    std::uint16_t numAdcSamples;
    std::uint8_t numChirpsInDataPacket;
    std::uint8_t reserved;
};

struct AdvFrameData {
    std::uint8_t numSubFrames;
    std::uint8_t reserved0;
    std::uint16_t reserved1;
    AdvFrameSubFrameData subframeDataCfg[kMaxSubFrames];
};

struct AdvFrameConfig {
    AdvFrameSequence frameSeq;
    AdvFrameData frameData;
};

struct ContModeConfig {
    std::uint32_t startFreqConst;
    std::uint32_t txOutPowerBackoffCode;
    std::uint16_t txPhaseShifter;
    std::uint16_t digOutSampleRate;
    std::uint8_t hpfCornerFreq1;
    std::uint8_t hpfCornerFreq2;
    std::uint8_t rxGain;
    std::uint8_t vcoSelect;
    std::uint32_t reserved;
};

constexpr int kDynChirpRows = 16;

struct DynChirpRow {
    std::uint32_t chirpNR1;
    std::uint32_t chirpNR2;
    std::uint32_t chirpNR3;
};

struct DynChirpConfig {
    std::uint8_t chirpRowSelect;
    std::uint8_t chirpSegSel;
    std::uint16_t reserved;
    DynChirpRow chirpRow[kDynChirpRows];
};

struct ProgFilterConfig {
    std::uint8_t profileId;
    std::uint8_t coeffStartIdx;
    std::uint8_t progFiltLen;
    std::uint8_t progFiltFreqShift;
};

struct AdvChirpConfig {
    std::uint8_t chirpParamIdx;
    std::uint8_t resetMode;
    std::uint16_t reserved0;
    std::uint16_t deltaResetPeriod;
    std::uint16_t deltaParamUpdatePeriod;
    std::int32_t sf0ChirpParamDelta;
    std::int32_t sf1ChirpParamDelta;
    std::int32_t sf2ChirpParamDelta;
    std::int32_t sf3ChirpParamDelta;
    std::uint16_t lutResetPeriod;
    std::uint16_t lutParamUpdatePeriod;
    std::uint16_t lutPatternAddressOffset;
    std::uint16_t numOfPatterns;
    std::uint16_t lutBurstIndexOffset;
    std::uint16_t lutSfIndexOffset;
    std::uint8_t lutChirpParamSize;
    std::uint8_t lutChirpParamScale;
    std::uint16_t maxTxPhShiftIntDither;
};

// Four look-up table values of one chirp parameter: the byte sections fill
// byteData, the others (GHz, MHz/us, us or degrees) fill data.
struct AdvChirpLutSection {
    std::uint16_t lutAddressOffset;
    std::uint8_t paramSize;
    std::uint8_t paramScale;
    std::uint8_t byteData[4];
    double data[4];
};

// Device miscellaneous configuration: the link's CRC type, the rest reserved.
struct DeviceMiscConfig {
    std::uint8_t crcType;
    std::uint8_t reserved0;
    std::uint16_t reserved1;
    std::uint32_t reserved2;
};

// RF device configuration: the asynchronous-event direction word, then the
// BSS controls and the CRC type of the events at byte 8.
struct RfDeviceConfig {
    std::uint32_t aeDirection;
    std::uint8_t aeControl;
    std::uint8_t bssAnaControl;
    std::uint8_t reserved0;
    std::uint8_t bssDigCtrl;
    std::uint8_t aeCrcConfig;
    std::uint8_t reserved1;
    std::uint16_t reserved2;
    std::uint32_t reserved3;
};
static_assert(offsetof(RfDeviceConfig, aeCrcConfig) == 8, "RF device configuration layout");

struct LdoBypassConfig {
    std::uint16_t ldoBypassEnable;
    std::uint8_t supplyMonIrDrop;
    std::uint8_t ioSupplyIndicator;
};

// APLL synthesizer bandwidth: four trim bytes, then reserved space.
struct ApllSynthBwConfig {
    std::uint8_t synthIcpTrim;
    std::uint8_t synthRzTrim;
    std::uint8_t vcoIcpTrim;
    std::uint8_t vcoRzTrim;
    std::uint8_t reserved[12];
};
static_assert(sizeof(ApllSynthBwConfig) == 16, "APLL synthesizer record layout");

struct RfMiscConfig {
    std::uint32_t miscCtl;
    std::uint32_t reserved;
};

// GP-ADC measurement: enable mask, then a (buffer, collect) sample count pair
// per input.
struct GpAdcConfig {
    std::uint8_t enable;
    std::uint8_t bufferEnable;
    std::uint8_t numOfSamples[12];
    std::uint8_t reserved[14];
};
static_assert(sizeof(GpAdcConfig) == 28, "GP-ADC record layout");

constexpr int kMonitoringReportBytes = 72;

struct RfInitCalibConfig {
    std::uint32_t calibEnMask;
    std::uint32_t reserved0;
    std::uint32_t reserved1;
};

constexpr int kProgFilterCoeffs = 104;

struct ProgFilterCoeffRam {
    std::int16_t coeffArray[kProgFilterCoeffs];
};

struct DynChirpEnable {
    std::uint32_t reserved;
};

// Frame start (1) or stop (0).
struct FrameStartStop {
    std::uint16_t startStop;
    std::uint16_t reserved;
};

constexpr int kCalibrationChunks = 3;
constexpr int kCalibrationChunkDataBytes = 224;

struct CalibrationDataChunk {
    std::uint16_t numOfChunk;
    std::uint16_t chunkId;
    std::uint8_t calData[kCalibrationChunkDataBytes];
};

struct CalibrationDataRecord {
    CalibrationDataChunk chunk[kCalibrationChunks];
};
static_assert(sizeof(CalibrationDataRecord) == 3 * 228, "calibration block layout");

constexpr int kPhShiftCalibrationDataBytes = 128;

struct PhShiftCalibrationData {
    std::uint8_t txIndex;
    std::uint8_t calibApply;
    std::uint8_t observedPhShiftData[kPhShiftCalibrationDataBytes];
    std::uint16_t reserved;
};

struct PhShiftCalibrationRecord {
    PhShiftCalibrationData tx[kCalibrationChunks];
};
static_assert(sizeof(PhShiftCalibrationRecord) == 3 * 132, "phase-shifter calibration block layout");

struct PhaseShiftConfig {
    std::uint16_t chirpStartIdx;
    std::uint16_t chirpEndIdx;
    std::uint8_t tx0PhaseShift;
    std::uint8_t tx1PhaseShift;
    std::uint8_t tx2PhaseShift;
    std::uint8_t reserved;
};

constexpr int kFileDownloadChunkBytes = 232;

// One piece of a download stream: the bytes used, then the data area (zero
// beyond the length).
struct FileDownloadChunk {
    std::uint32_t chunkLen;
    std::uint8_t data[kFileDownloadChunkBytes];
};

// One firmware's version: hardware, firmware with date, patch with date, and
// the patch build (high nibble) and debug (low nibble) numbers.
struct FirmwareVersion {
    std::uint8_t hwVariant;
    std::uint8_t hwMajor;
    std::uint8_t hwMinor;
    std::uint8_t fwMajor;
    std::uint8_t fwMinor;
    std::uint8_t fwBuild;
    std::uint8_t fwDebug;
    std::uint8_t fwYear;
    std::uint8_t fwMonth;
    std::uint8_t fwDay;
    std::uint8_t patchMajor;
    std::uint8_t patchMinor;
    std::uint8_t patchYear;
    std::uint8_t patchMonth;
    std::uint8_t patchDay;
    std::uint8_t patchBuildDebug;
};

struct LinkVersion {
    std::uint8_t major;
    std::uint8_t minor;
    std::uint8_t build;
    std::uint8_t debug;
};

// Versions of the master subsystem, the RF subsystem (both read from the
// chip) and of this library.
struct DeviceVersion {
    FirmwareVersion master;
    FirmwareVersion rf;
    LinkVersion mmwavelink;
};
static_assert(offsetof(DeviceVersion, master.fwMajor) == 3, "version layout");
static_assert(offsetof(DeviceVersion, master.patchMajor) == 10, "version layout");
static_assert(offsetof(DeviceVersion, master.patchBuildDebug) == 15, "version layout");
static_assert(offsetof(DeviceVersion, rf.fwMajor) == 19, "version layout");
static_assert(offsetof(DeviceVersion, rf.patchMajor) == 26, "version layout");
static_assert(offsetof(DeviceVersion, rf.patchBuildDebug) == 31, "version layout");
static_assert(offsetof(DeviceVersion, mmwavelink) == 32, "version layout");

struct DieId {
    std::uint32_t dieIdHexVal0;
    std::uint32_t dieIdHexVal1;
    std::uint32_t dieIdHexVal2;
    std::uint32_t dieIdHexVal3;
};

// Where the LUT filler puts the four entries of one chirp parameter.
struct AdvChirpLutFillParams {
    std::uint8_t chirpParamIndex;
    std::uint8_t chirpParamSize;
    std::uint16_t inputSize;
    std::uint16_t lutGlobalOffset;
};

struct AdvChirpLutLoad {
    std::uint16_t lutAddressOffset;
    std::uint16_t numBytes;
};

constexpr int kAdvChirpLutBytes = 5120;
