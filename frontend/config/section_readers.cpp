/*
 * Reads the plain sections of the configuration file, one function per record. Each function scans
 * from the top of the file and matches keys exactly, so a repeated key overwrites the earlier
 * value. Some callbacks return true at a closing key, which makes key order matter; others return
 * false and see the whole file. Nothing is reported back: a missing key or an unopened file leaves
 * the caller's values, apart from the cascading field.
 */
#include "config/mmwave_config_parser.h"
#include "config_scanner.h"

void readGlobalSettings(GlobalSettings& s)
{
    scanConfigFile([&s](const ConfigPair& p) {
        setIfKey(p, "LinkAdvanceFrameTest", s.LinkAdvanceFrameTest);
        setIfKey(p, "LinkContModeTest", s.LinkContModeTest);
        setIfKey(p, "LinkDynChirpTest", s.LinkDynChirpTest);
        setIfKey(p, "LinkDynProfileTest", s.LinkDynProfileTest);
        setIfKey(p, "LinkAdvChirpTest", s.LinkAdvChirpTest);
        setIfKey(p, "EnableFwDownload", s.EnableFwDownload);
        setIfKey(p, "EnableMmwlLogging", s.EnableMmwlLogging);
        setIfKey(p, "CalibEnable", s.CalibEnable);
        setIfKey(p, "CalibStoreRestore", s.CalibStoreRestore);
        setIfKey(p, "CascadeDeviceMap", s.CascadeDeviceMap);
        setIfKey(p, "TransferMode", s.TransferMode);
        // Reading stops here, so a switch placed after IsFlashConnected in the file keeps its old
        // value.
        return setIfKey(p, "IsFlashConnected", s.IsFlashConnected);
    });
}

void readCrcSettings(std::uint8_t& crcType, std::uint32_t& ackTimeout)
{
    scanConfigFile([&](const ConfigPair& p) {
        setIfKey(p, "crcType", crcType);
        return setIfKey(p, "ackTimeout", ackTimeout);
    });
}

void readChannelConfig(ChannelConfig& c, std::uint16_t cascading)
{
    scanConfigFile([&c](const ConfigPair& p) {
        setIfKey(p, "channelTx", c.txChannelEn);
        setIfKey(p, "channelRx", c.rxChannelEn);
        // The value stored here does not last; the match serves to end the scan.
        return setIfKey(p, "cascading", c.cascading);
    });
    // Must follow the scan, or the file's value would replace the argument.
    c.cascading = cascading;
}

void readAdcOutConfig(AdcOutConfig& c)
{
    const auto setBits = [&c](const ConfigPair& p, std::uint32_t shift) {
        const auto bits = static_cast<std::uint32_t>(std::strtol(p.value, nullptr, 10)) & 0x3u;
        // Only the two bits at shift change: value 2 at shift 8 clears bits 8 and 9 and then sets
        // 0x200. Larger values are cut to two bits, so 6 also stores 2.
        c.fmt = (c.fmt & ~(0x3u << shift)) | (bits << shift);
    };
    scanConfigFile([&](const ConfigPair& p) {
        if (p.is("adcBits")) {
            setBits(p, kAdcOutBitsShift);
        }
        if (p.is("adcFormat")) {
            setBits(p, kAdcOutFormatShift);
            return true;
        }
        return false;
    });
}

void readDataFormatConfig(DataFormatConfig& c)
{
    scanConfigFile([&c](const ConfigPair& p) {
        setIfKey(p, "rxChanEn", c.rxChannelEn);
        // The D in this key keeps it apart from adcBits, which readAdcOutConfig takes from the
        // same file.
        setIfKey(p, "adcBitsD", c.adcBits);
        setIfKey(p, "adcFmt", c.adcFmt);
        setIfKey(p, "iqSwapSel", c.iqSwapSel);
        return setIfKey(p, "chInterleave", c.chInterleave);
    });
}

void readLowPowerConfig(LowPowerConfig& c)
{
    scanConfigFile([&c](const ConfigPair& p) { return setIfKey(p, "lpAdcMode", c.lpAdcMode); });
}

void readDataPathConfig(DataPathConfig& c)
{
    scanConfigFile([&c](const ConfigPair& p) {
        setIfKey(p, "intfSel", c.intfSel);
        setIfKey(p, "transferFmtPkt0", c.transferFmtPkt0);
        setIfKey(p, "transferFmtPkt1", c.transferFmtPkt1);
        setIfKey(p, "cqConfig", c.cqConfig);
        setIfKey(p, "cq0TransSize", c.cq0TransSize);
        setIfKey(p, "cq1TransSize", c.cq1TransSize);
        setIfKey(p, "cq2TransSize", c.cq2TransSize);
        // With no closing key, these settings may stand in any order, and the last occurrence of a
        // key counts.
        return false;
    });
}

void readDataPathClockConfig(DataPathClockConfig& c)
{
    scanConfigFile([&c](const ConfigPair& p) {
        setIfKey(p, "laneClk", c.laneClkCfg);
        return setIfKey(p, "dataRate", c.dataRate);
    });
}

void readHsiClockConfig(HsiClockConfig& c)
{
    scanConfigFile([&c](const ConfigPair& p) { return setIfKey(p, "hsiClk", c.hsiClk); });
}

void readCsi2LaneConfig(Csi2LaneConfig& c)
{
    scanConfigFile([&c](const ConfigPair& p) { return setIfKey(p, "lanePosPolSel", c.lanePosPolSel); });
}

void readContModeConfig(ContModeConfig& c)
{
    scanConfigFile([&c](const ConfigPair& p) {
        setIfKey(p, "vcoSelect", c.vcoSelect);
        setIfKey(p, "contModeRxGain", c.rxGain);
        return false;
    });
}

void readDynChirpConfig(DynChirpConfig& c)
{
    // The file gives one value for the whole table, so it is copied into every row; the member
    // pointer picks the field to write.
    const auto setAllRows = [&c](const ConfigPair& p, std::uint32_t DynChirpRow::*field) {
        const auto value = static_cast<std::uint32_t>(std::strtol(p.value, nullptr, 10));
        for (DynChirpRow& row : c.chirpRow) {
            row.*field = value;
        }
    };
    scanConfigFile([&](const ConfigPair& p) {
        setIfKey(p, "chirpRowSel", c.chirpRowSelect);
        setIfKey(p, "chirpSegSel", c.chirpSegSel);
        if (p.is("chirpNR1")) {
            setAllRows(p, &DynChirpRow::chirpNR1);
        }
        if (p.is("chirpNR2")) {
            setAllRows(p, &DynChirpRow::chirpNR2);
        }
        if (p.is("chirpNR3")) {
            setAllRows(p, &DynChirpRow::chirpNR3);
        }
        return false;
    });
}

void readProgFilterConfig(ProgFilterConfig& c)
{
    scanConfigFile([&c](const ConfigPair& p) {
        // Profile blocks use this key too, so the value kept is the last profileId met before
        // progFiltFreqShift.
        setIfKey(p, "profileId", c.profileId);
        setIfKey(p, "coeffStartIdx", c.coeffStartIdx);
        setIfKey(p, "progFiltLen", c.progFiltLen);
        return setIfKey(p, "progFiltFreqShift", c.progFiltFreqShift);
    });
}
