// Monitors without an EDID: "vidsyn monitor preset NAME --install" and the timings that
// "timing generate W H HZ --fit" puts inside a monitor's ranges, down to a TV's 15 kHz.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "display_standards/timing.h"
#include "tests/support/example_machine.h"
#include "tests/support/tool_run.h"
#include "tool/exchange/fit_timing.h"

namespace {

using vidsyn_test::ExampleMachine;
using vidsyn_test::RunVidsyn;
using vidsyn_tool::FitTiming;
using vidsyn_tool::MonitorRange;

double LineKhz(const display_standards::Timing& t) {
    return display_standards::LineFrequencyHz(t) / 1000.0;
}
double RefreshHz(const display_standards::Timing& t) {
    return display_standards::RefreshMillihertz(t) / 1000.0;
}

// The line frequency is chosen first, inside its range; the refresh then follows from the
// lines, inside its range; a picture whose lines do not fit is refused.
TEST(FitTiming, LineFrequencyFirstThenRefresh) {
    struct Case {
        const char* what;
        int width, height;
        double hz;
        MonitorRange range;
        double line_khz, refresh_hz;  // what comes out (0: refused)
        int v_total;
    };
    const Case cases[] = {
        {"an NTSC TV's 240 lines", 640, 240, 59.94, {15.70, 15.77, 59, 61}, 15.704, 59.94, 262},
        {"a PAL TV's 288 lines", 768, 288, 50, {15.60, 15.65, 49, 51}, 15.60, 50.0, 312},
        {"the wish needs more than the monitor's highest line frequency: the refresh drops",
         640,
         480,
         85,
         {31, 32, 50, 100},
         32.0,
         64.13,
         499},
        {"the wish needs less than the lowest: the lines grow, the refresh stays",
         640,
         240,
         60,
         {30, 64, 50, 100},
         30.0,
         60.0,
         500},
        {"1080 lines do not fit a TV's lines", 1920, 1080, 60, {15, 16, 50, 60}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const auto fit = FitTiming(c.width, c.height, c.hz, c.range);
        if (c.line_khz == 0) {
            EXPECT_FALSE(fit.timing) << c.what;
            EXPECT_NE(fit.why.find("1080 lines do not fit"), std::string::npos) << fit.why;
            continue;
        }
        ASSERT_TRUE(fit.timing) << c.what << ": " << fit.why;
        const display_standards::Timing& t = *fit.timing;
        EXPECT_NEAR(LineKhz(t), c.line_khz, 0.01) << c.what;
        EXPECT_NEAR(RefreshHz(t), c.refresh_hz, 0.05) << c.what;
        EXPECT_EQ(t.v_total, c.v_total) << c.what;
        EXPECT_GE(LineKhz(t), c.range.h_min_khz - 0.005) << c.what;
        EXPECT_LE(LineKhz(t), c.range.h_max_khz + 0.005) << c.what;
        // The totals hold together in whole characters, the syncs negative.
        EXPECT_EQ(t.h_total, t.h_disp + t.h_fp + t.h_sync + t.h_bp) << c.what;
        EXPECT_EQ(t.v_total, t.v_disp + t.v_fp + t.v_sync + t.v_bp) << c.what;
        for (const int v : {t.h_fp, t.h_sync, t.h_bp}) EXPECT_TRUE(v >= 8 && v % 8 == 0) << c.what;
        EXPECT_TRUE(t.h_negative && t.v_negative) << c.what;
    }
}

// Each preset with timings of its own installs so that set reaches every one of them.
TEST(MonitorPreset, EveryPresetTimingIsReachedAfterInstall) {
    struct Case {
        const char* preset;
        const char* description;
        const char* mode1;
    };
    const Case cases[] = {
        {"tv-ntsc", "15kHz TV monitor (NTSC)", "15.73-15.74,59-61,-,-"},
        {"tv-pal", "15kHz TV monitor (PAL)", "15.62-15.63,49-51,-,-"},
        {"medium", "25kHz medium resolution monitor", "24-26,50-61,-,-"},
        {"vga", "31kHz VGA monitor", "31.4-31.6,59-71,-,-"},
    };
    for (const Case& c : cases) {
        ExampleMachine machine;
        const auto run = RunVidsyn(machine.Option() + "monitor preset " + c.preset + " --install");
        ASSERT_EQ(run.status, 0) << c.preset << ": " << run.err;
        EXPECT_NE(run.out.find(std::string("\"DeviceDesc\"=\"") + c.description + "\""),
                  std::string::npos)
            << run.out;
        EXPECT_NE(run.out.find(std::string("\"Mode1\"=\"") + c.mode1 + "\""), std::string::npos)
            << run.out;
        EXPECT_NE(run.out.find("): set reaches it\n"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("not reached"), std::string::npos) << run.out;
    }
}

// After a TV preset, --fit puts a size of the user's on the TV's lines, and set programs it;
// an interlaced wish is refused, for a timing and for a preset.
TEST(MonitorPreset, FitOnATvAndInterlacedWishes) {
    ExampleMachine machine;
    ASSERT_EQ(RunVidsyn(machine.Option() + "monitor preset tv-pal --install").status, 0);
    const auto fit = RunVidsyn(machine.Option() + "timing generate 640 288 50 --fit --install");
    ASSERT_EQ(fit.status, 0) << fit.err;
    EXPECT_NE(fit.out.find("640,288,8 (fit 640x288 at 50 Hz into 15.62-15.63 kHz, 49-51 Hz): set "
                           "reaches it\n"),
              std::string::npos)
        << fit.out;
    const auto set = RunVidsyn(machine.Option() + "set 640x288x8");
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_NE(set.out.find(" x 312 total, 640 x 288 shown"), std::string::npos) << set.out;
    EXPECT_NE(set.out.find("line 15.62 kHz"), std::string::npos) << set.out;

    // A size the TV's lines cannot carry.
    const auto tall = RunVidsyn(machine.Option() + "timing generate 1024 768 60 --fit");
    EXPECT_EQ(tall.status, 1);
    EXPECT_NE(tall.err.find("768 lines do not fit"), std::string::npos) << tall.err;

    for (const char* wish : {"timing generate 720 576 50i --fit", "timing generate 720 576i 50",
                             "monitor preset pal-576i"}) {
        const auto run = RunVidsyn(machine.Option() + wish);
        EXPECT_EQ(run.status, 1) << wish;
        EXPECT_NE(run.err.find("interlaced"), std::string::npos) << wish << ": " << run.err;
        EXPECT_NE(run.err.find("only progressive modes"), std::string::npos) << run.err;
    }
}

}  // namespace
