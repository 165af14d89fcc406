// Timing parameters of the current mode: the base record, adjustments, frequencies, the
// monitor's limits and the resize limits, on profile files of a small machine folder.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/machine_folder.h"
#include "vidsyn/config/timing_reader.h"
#include "vidsyn/profile/text_helpers.h"
#include "vidsyn/records/display_profile.h"

namespace {

using namespace vidsyn;
using namespace vidsyn::config;
using vidsyn_test::MachineLibrary;
using vidsyn_test::ProfileMachine;

// 640x480 at 60 Hz; "Hz" and "MHz" are added by each test where they matter.
const char kVgaTiming[] =
    "H_TOTAL=800\nH_DISP=640\nH_FP=16\nH_SYNC=96\nH_BP=48\nH_SYNC_POL=1\n"
    "V_TOTAL=525\nV_DISP=480\nV_FP=10\nV_SYNC=2\nV_BP=33\nV_SYNC_POL=1\n"
    "DISP_SKEW=2\nHOR_SKEW=3\n";

class TimingTest : public ::testing::Test {
  protected:
    // One mode, named name, as the current mode of a profile for monitor "Mon".
    void Start(const std::string& name = "640,480,8") {
        machine = std::make_unique<MachineLibrary>(folder);
        auto& profile = machine->monitor();
        profile::CopyText(profile.modes[0].name, name.c_str(), vidsyn::kModeNameSize);
        profile.mode_count = 1;
        profile.cur_mode = 0;
        profile::CopyText(profile.monitor_name, "Mon", vidsyn::kMonitorNameSize);
        profile::CopyText(profile.card_file, "card021A.ini", vidsyn::kCardFileSize);
    }
    LibraryState& lib() { return *machine->lib; }
    vidsyn::DisplayProfile& profile() { return machine->monitor(); }

    ProfileMachine folder;
    std::unique_ptr<MachineLibrary> machine;
};

TEST_F(TimingTest, ReadsTheBaseRecordAndScale) {
    folder.WriteProfile("TIMING.INI", std::string("[640,480,8]\n") + kVgaTiming + "Hz=59.940\n");
    folder.WriteProfile("card021A.ini", "[8BPP]\nH_SYNC_DELAY=4\n[640,480,8]\nV_MUL=2\nH_DIV=3\n");
    Start();
    profile().cur_bpp = 8;
    TimingParams t;
    TimingScale s;
    EXPECT_EQ(ReadTimingParams(lib(), profile(), t, s), 0);
    EXPECT_EQ(t.h_total, 800);
    EXPECT_EQ(t.h_disp, 640);
    EXPECT_EQ(t.h_fp, 16);
    EXPECT_EQ(t.h_sync, 96);
    EXPECT_EQ(t.h_bp, 48);
    EXPECT_EQ(t.h_sync_pol, 1);
    EXPECT_EQ(t.v_total, 525);
    EXPECT_EQ(t.v_disp, 480);
    EXPECT_EQ(t.v_fp, 10);
    EXPECT_EQ(t.v_sync, 2);
    EXPECT_EQ(t.v_bp, 33);
    EXPECT_EQ(t.v_sync_pol, 1);
    EXPECT_EQ(t.disp_skew, 2);
    EXPECT_EQ(t.hor_skew, 3);
    EXPECT_EQ(t.hz, 59940u);
    EXPECT_EQ(t.h_sync_delay, 4);  // from the depth section
    EXPECT_EQ(s.v_mul, 2);
    EXPECT_EQ(s.v_div, 1);
    EXPECT_EQ(s.h_mul, 1);
    EXPECT_EQ(s.h_div, 3);
}

TEST_F(TimingTest, ModeSyncDelayOverridesTheDepthValue) {
    folder.WriteProfile("card021A.ini",
                        "[8BPP]\nH_SYNC_DELAY=4\n[16BPP]\nH_SYNC_DELAY=6\n"
                        "[640,480,8]\nH_SYNC_DELAY=9\n[800,600,8]\nH_SYNC_DELAY=x\n");
    const struct {
        const char* mode;
        std::uint16_t cur_bpp;
        std::int16_t delay;
    } cases[] = {
        {"640,480,8", 8, 9},    // the mode's own value wins
        {"1024,768,8", 8, 4},   // the depth's value
        {"1024,768,8", 16, 6},  // the depth of the mode currently set decides
        {"800,600,8", 8, 4},    // a value without a number keeps the depth's value
        {"1024,768,8", 24, 0},  // neither given
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        Start(c.mode);
        profile().cur_bpp = c.cur_bpp;
        TimingParams t;
        TimingScale s;
        ReadTimingParams(lib(), profile(), t, s);
        EXPECT_EQ(t.h_sync_delay, c.delay);
    }
}

TEST_F(TimingTest, ModeWithoutTimingReadsAsZerosWithUnitScale) {
    Start("512,384,8");
    TimingParams t;
    t.h_total = 99;
    TimingScale s;
    s.v_mul = 7;
    EXPECT_EQ(ReadTimingParams(lib(), profile(), t, s), 0);
    EXPECT_EQ(t.h_total, 0);
    EXPECT_EQ(t.v_total, 0);
    EXPECT_EQ(t.hz, 0u);
    EXPECT_EQ(s.v_mul, 1);
    EXPECT_EQ(s.h_div, 1);
}

TEST_F(TimingTest, AdjustmentArithmetic) {
    Start();
    const TimingParams base = [] {
        TimingParams t;
        t.h_total = 800, t.h_disp = 640, t.h_fp = 16, t.h_sync = 96, t.h_bp = 48;
        t.v_total = 525, t.v_disp = 480, t.v_fp = 10, t.v_sync = 2, t.v_bp = 33;
        return t;
    }();
    const struct {
        const char* text;
        std::int16_t h_fp_before;  // 0: the base value
        std::int16_t h_total, h_fp, h_bp, v_total, v_fp, v_bp;
    } cases[] = {
        {"8,0,0,0", 0, 792, 16, 48, 525, 10, 33},     {"0,0,4,0", 0, 800, 12, 52, 525, 10, 33},
        {"0,0,4,0", 4, 800, 4, 48, 525, 10, 33},     // the front porch would reach 0
        {"0,0,-43,0", 0, 800, 59, 5, 525, 10, 33},   // back porch left at 5
        {"0,0,-48,0", 0, 800, 16, 48, 525, 10, 33},  // the back porch would reach 0
        {"8,0,16,0", 0, 792, 16, 48, 525, 10, 33},   // the size part alone is applied
        {"0,0,0,2", 0, 800, 16, 48, 525, 8, 35},      {"0,5,0,-3", 0, 800, 16, 48, 520, 13, 25},
        {"+0,+0,+0,+0", 0, 800, 16, 48, 525, 10, 33}, {"", 0, 800, 16, 48, 525, 10, 33},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TimingParams t = base;
        if (c.h_fp_before) t.h_fp = c.h_fp_before;
        ApplyAdjustment(lib(), c.text, t);
        EXPECT_EQ(t.h_total, c.h_total);
        EXPECT_EQ(t.h_fp, c.h_fp);
        EXPECT_EQ(t.h_bp, c.h_bp);
        EXPECT_EQ(t.v_total, c.v_total);
        EXPECT_EQ(t.v_fp, c.v_fp);
        EXPECT_EQ(t.v_bp, c.v_bp);
        EXPECT_EQ(t.h_disp, 640);
        EXPECT_EQ(t.h_sync, 96);
        EXPECT_EQ(t.v_disp, 480);
        EXPECT_EQ(t.v_sync, 2);
    }
}

TEST_F(TimingTest, StoredAdjustmentThenMonitorAdjustment) {
    folder.WriteProfile("TIMING.INI", std::string("[640,480,8]\n") + kVgaTiming);
    // Written as "card1 & Mon", read as "CARD1 & Mon". The stored shift of 20 would leave the
    // front porch below 1 and is refused; the monitor's shift of -8 then applies.
    folder.WriteProfile("ADJUST.INI", "[card1 & Mon]\n640,480,8=8,0,20,0\n");
    folder.WriteProfile("MONITOR.INI", "[Mon]\n640,480,8=0,0,-8,0\n");
    Start();
    TimingParams adjusted, base;
    TimingScale scale;
    ReadAdjustedTiming(lib(), profile(), adjusted, base, scale);
    EXPECT_EQ(base.h_total, 800);
    EXPECT_EQ(base.h_fp, 16);
    EXPECT_EQ(adjusted.h_total, 792);
    EXPECT_EQ(adjusted.h_fp, 24);  // applied the other way round it would be 4
    EXPECT_EQ(adjusted.h_bp, 40);
}

TEST_F(TimingTest, StoredAdjustmentIsKeptUnderTheMonitorsOwnName) {
    folder.WriteProfile("ADJUST.INI", "[CARD1 & Other]\n640,480,8=8,0,0,0\n");
    Start();
    TimingParams t;
    t.h_total = 800;
    ApplyStoredAdjustment(lib(), profile(), t);
    EXPECT_EQ(t.h_total, 800);
    profile::CopyText(profile().monitor_name, "Other", vidsyn::kMonitorNameSize);
    ApplyStoredAdjustment(lib(), profile(), t);
    EXPECT_EQ(t.h_total, 792);
}

TEST_F(TimingTest, HorizontalFrequencyAndModeFrequencies) {
    folder.WriteProfile("TIMING.INI", std::string("[640,480,8]\n") + kVgaTiming +
                                          "MHz=25.175\n[640,480,16]\n" + kVgaTiming);
    Start();
    TimingParams t;
    t.h_total = 800;
    EXPECT_EQ(HorizontalFrequency(lib(), profile(), t), 31468u);
    t.h_total = 0;
    EXPECT_EQ(HorizontalFrequency(lib(), profile(), t), 0u);
    std::uint32_t h = 0, v = 0;
    ModeFrequencies(lib(), profile(), h, v);
    EXPECT_EQ(h, 31468u);
    EXPECT_EQ(v, 599u);

    Start("640,480,16");  // no "MHz"
    t.h_total = 800;
    EXPECT_EQ(HorizontalFrequency(lib(), profile(), t), 0u);
    ModeFrequencies(lib(), profile(), h, v);
    EXPECT_EQ(h, 0u);
    EXPECT_EQ(v, 0u);
}

TEST_F(TimingTest, FrequencyLimitCodes) {
    // Totals of 1000 x 1000 make the refresh in thousandths equal the frequency in Hz.
    struct Case {
        const char* mhz;  // "" for none
        const char* hz;
        const char* limits;
        std::uint16_t code;
    };
    const Case cases[] = {
        {"64.640", "64.640", "maxKHz=64\nminKHz=31\n", kWithinLimits},
        {"64.641", "64.641", "maxKHz=64\nminKHz=31\n", kAboveMaxKhz},
        {"31.468", "31.468", "maxKHz=64\nminKHz=31\n", kWithinLimits},
        {"31.250", "31.250", "maxKHz=64\nminKHz=31\n", kBelowMinKhz},
        {"31.310", "31.310", "maxKHz=64\nminKHz=31\n", kWithinLimits},  // 31 x 1010 Hz
        {"40.000", "40.000", "minKHz=31\n", kNoMonitorLimits},
        {"40.000", "40.000", "maxKHz=64\n", kNoMonitorLimits},
        {"40.000", "44.444", "maxKHz=64\nminKHz=31\n", kWithinLimits},  // 90 % of 44,444
        {"40.000", "44.445", "maxKHz=64\nminKHz=31\n", kWithinLimits},
        {"40.000", "44.446", "maxKHz=64\nminKHz=31\n", kRefreshTooLow},
        {"40.000", "36.364", "maxKHz=64\nminKHz=31\n", kWithinLimits},  // 110 % of 36,364
        {"40.000", "36.363", "maxKHz=64\nminKHz=31\n", kRefreshTooHigh},
        {"40.000", "0", "maxKHz=64\nminKHz=31\n", kRefreshTooHigh},  // "Hz" missing
        {"", "60.0", "maxKHz=64\nminKHz=31\n", kRefreshTooLow},      // "MHz" missing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mhz << " MHz, " << c.hz << " Hz, " << c.limits);
        std::string timing =
            "[1000,1000,8]\nH_TOTAL=1000\nV_TOTAL=1000\nHz=" + std::string(c.hz) + "\n";
        if (*c.mhz) timing += "MHz=" + std::string(c.mhz) + "\n";
        folder.WriteProfile("TIMING.INI", timing);
        folder.WriteProfile("MONITOR.INI", std::string("[Mon]\n") + c.limits);
        Start("1000,1000,8");
        TimingParams t;
        TimingScale s;
        ReadTimingParams(lib(), profile(), t, s);
        EXPECT_EQ(CheckFrequencyLimits(lib(), profile(), t), c.code);
    }
}

TEST_F(TimingTest, RefreshAtTheEdgesOfItsRange) {
    // 640x480 at 25.175 MHz refreshes at 59,939 thousandths of a hertz.
    folder.WriteProfile("MONITOR.INI", "[Mon]\nmaxKHz=64\nminKHz=31\n");
    const struct {
        const char* hz;
        std::uint16_t code;
    } cases[] = {
        {"60.0", kWithinLimits},   {"66.599", kWithinLimits},   {"66.600", kRefreshTooLow},
        {"54.490", kWithinLimits}, {"54.489", kRefreshTooHigh},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hz);
        folder.WriteProfile("TIMING.INI", std::string("[640,480,8]\n") + kVgaTiming +
                                              "MHz=25.175\nHz=" + c.hz + "\n");
        Start();
        TimingParams t;
        TimingScale s;
        ReadTimingParams(lib(), profile(), t, s);
        EXPECT_EQ(CheckFrequencyLimits(lib(), profile(), t), c.code);
    }
}

struct Limits {
    std::uint16_t h_max, h_min, v_max, v_min;
};

class AdjustmentLimitsTest : public TimingTest {
  protected:
    Limits Find(const std::string& extra_timing, std::int16_t* result = nullptr) {
        folder.WriteProfile("TIMING.INI",
                            "[640,480,8]\nH_TOTAL=800\nH_DISP=640\nH_FP=16\nH_SYNC=96\n"
                            "H_BP=8\nV_TOTAL=525\nV_DISP=480\nV_FP=10\nV_SYNC=2\nV_BP=33\n" +
                                extra_timing);
        folder.WriteProfile("MONITOR.INI", "[Mon]\nmaxKHz=64\nminKHz=31\n");
        Start();
        Limits l = {};
        const std::int16_t found =
            FindAdjustmentLimits(lib(), profile(), l.h_max, l.h_min, l.v_max, l.v_min);
        if (result) *result = found;
        return l;
    }
};

TEST_F(AdjustmentLimitsTest, SearchesFromTheBaseTotals) {
    std::int16_t result = 0;
    const Limits l = Find("MHz=25.175\nHz=59.940\n", &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(l.h_min, 760);  // display, porches and sync fill the line
    EXPECT_EQ(l.h_max, 896);  // refresh 53,516 below 90 % of 59,940
    EXPECT_EQ(l.v_min, 477);  // refresh 65,970 above 110 %
    EXPECT_EQ(l.v_max, 584);  // refresh 53,883 below 90 %
}

TEST_F(AdjustmentLimitsTest, StopsAtTheMonitorsHighestFrequency) {
    // 64 MHz over 1000 pixels is 64 kHz: the first step down reaches the maximum.
    folder.WriteProfile("TIMING.INI",
                        "[640,480,8]\nH_TOTAL=1000\nH_DISP=640\nV_TOTAL=1000\n"
                        "MHz=64.000\nHz=64.0\n");
    folder.WriteProfile("MONITOR.INI", "[Mon]\nmaxKHz=64\n");
    Start();
    Limits l = {};
    FindAdjustmentLimits(lib(), profile(), l.h_max, l.h_min, l.v_max, l.v_min);
    EXPECT_EQ(l.h_min, 992);
}

TEST_F(AdjustmentLimitsTest, SearchesAreBoundedByTheRangeOfTheTotals) {
    // No nominal refresh: the enlarging searches never meet their test and end at the
    // largest total a timing field holds.
    Limits l = Find("MHz=25.175\n");
    EXPECT_EQ(l.h_max, 32760);  // 800 + 3995 x 8
    EXPECT_EQ(l.v_max, 32767);
    EXPECT_EQ(l.h_min, 760);
    EXPECT_EQ(l.v_min, 524);  // any refresh is at least 110 % of 0
    // No pixel clock: the frequency is 0, so the shrinking vertical search ends at 1.
    l = Find("Hz=59.940\n");
    EXPECT_EQ(l.v_min, 1);
    EXPECT_EQ(l.v_max, 526);
    EXPECT_EQ(l.h_max, 808);
    EXPECT_EQ(l.h_min, 760);
}

TEST_F(AdjustmentLimitsTest, ModeWithoutTimingStaysWithinTheRange) {
    folder.WriteProfile("MONITOR.INI", "[Mon]\nmaxKHz=64\n");
    Start("512,384,8");
    Limits l = {};
    EXPECT_EQ(FindAdjustmentLimits(lib(), profile(), l.h_max, l.h_min, l.v_max, l.v_min), 1);
    EXPECT_GE(l.h_min, 1);
    EXPECT_GE(l.v_min, 1);
    EXPECT_LE(l.h_max, 32767);
    EXPECT_LE(l.v_max, 32767);
}

TEST_F(AdjustmentLimitsTest, CurrentModeOutsideTheTableFindsNothing) {
    Start();
    profile().cur_mode = 1;  // mode_count is 1
    Limits l = {1, 2, 3, 4};
    EXPECT_EQ(FindAdjustmentLimits(lib(), profile(), l.h_max, l.h_min, l.v_max, l.v_min), 0);
    EXPECT_EQ(l.h_max, 1);
}

}  // namespace
