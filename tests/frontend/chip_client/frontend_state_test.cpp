// The one reset of the front end's state: what a run leaves behind is gone
// before the next, and the values that do not start at zero are back.

#include "chip_client/frontend_state.h"
#include "chip_client/firmware_image.h"

#include <gtest/gtest.h>

namespace {

// Puts a value other than the starting one into every group, resets once and looks again. In
// arrays it is often the last element that is marked, such as index 4 of the range-mode profiles
// or the last byte of the chirp table, so a reset that stops short is caught.
TEST(FrontendStateReset, LeavesEveryGroupAsAFreshProcessFindsIt)
{
    // The reference is used on both sides of the reset, which therefore has to restore the same
    // object in place.
    FrontendState& state = frontendState();
    state.cascade.settings.CalibEnable = 1;
    state.cascade.maps = {1, 14, 15};
    state.cascade.slaveEnabled[2] = 1;
    state.cascade.devicesPowered = true;
    state.cascade.configPath = "/etc/mmwave.txt";
    state.cascade.rangeModeProfiles[4].rampEndTime = 5004;
    state.streaming = {15, 2, true, true};
    state.keepWaiting = false;
    state.waveform.singleProfile.rxGain = 158;
    state.waveform.framePeriodMs = 100;
    // This pointer looks into configPath. The reset empties the string, so it must also clear the
    // pointer, or the report would go on referring to text that is gone.
    state.waveform.report.configuration = state.cascade.configPath.c_str();
    state.waveform.advChirpLut[kAdvChirpLutBytes - 1] = 7;
    state.waveform.advChirpLutFill = 172;
    state.waveform.dynChirps[2].chirpSegSel = 2;
    state.calibration.data.chunk[2].chunkId = 2;
    state.calibration.phShift.tx[1].calibApply = 1;
    state.link.crcType = 2;
    setFirmwarePlaceholderAccepted(true);
    // Bit 0x08 is chip 3. A fault bit left over from one run would make the waits of the next give
    // up for that chip.
    setStatusBits(StatusByte::BssCpuFault, 0x08);
    state.status.monitoringReport[kMonitoringReportBytes - 1] = 0xEE;

    resetFrontendState();

    EXPECT_EQ(state.cascade.settings.CalibEnable, 0);
    EXPECT_EQ(state.cascade.maps.all, 0);
    EXPECT_EQ(state.cascade.slaveEnabled[2], 0);
    EXPECT_FALSE(state.cascade.devicesPowered);
    EXPECT_TRUE(state.cascade.configPath.empty());
    EXPECT_EQ(state.cascade.rangeModeProfiles[4].rampEndTime, 0u);
    // The OR is 0 only if both maps are, so one check covers the two.
    EXPECT_EQ(state.streaming.chips | state.streaming.uncertainChips, 0);
    EXPECT_FALSE(state.streaming.failed);
    EXPECT_FALSE(state.streaming.operatorControl);
    // A stop requested in one run must not end the next run's wait.
    EXPECT_TRUE(state.keepWaiting);
    EXPECT_EQ(state.waveform.singleProfile.rxGain, 0);
    EXPECT_EQ(state.waveform.framePeriodMs, 0u);
    EXPECT_EQ(state.waveform.report.configuration, nullptr);
    EXPECT_EQ(state.waveform.advChirpLut[kAdvChirpLutBytes - 1], 0);
    EXPECT_EQ(state.waveform.advChirpLutFill, 0);
    EXPECT_EQ(state.waveform.dynChirps[2].chirpSegSel, 0);
    EXPECT_EQ(state.calibration.data.chunk[2].chunkId, 0);
    EXPECT_EQ(state.calibration.phShift.tx[1].calibApply, 0);
    // One of the values that do not start at zero: clearing the link group to zeros would fail
    // here.
    EXPECT_EQ(state.link.crcType, 1);
    EXPECT_FALSE(firmwarePlaceholderAccepted());
    EXPECT_EQ(readStatus(StatusByte::BssCpuFault), 0);
    EXPECT_EQ(state.status.monitoringReport[kMonitoringReportBytes - 1], 0);
}

}  // namespace
