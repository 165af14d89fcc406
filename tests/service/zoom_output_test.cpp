// Zoom and SelectOutput through VIDSYN: the zoom register, queries and reports, refusals,
// and the switch to the TV and back with the monitor mode kept for the way back.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/service/driver_machine.h"
#include "vidsyn/records/library_state.h"

namespace {

using vidsyn_test::DriverMachine;
using vidsyn_test::DriverMachineSetup;
using vidsyn_test::Mmio;
using vidsyn_test::TouchedHardware;
using vidsyn_test::Wish;

// kOn gives the wanted state and its absence means off. kQuery and kCaps ask without changing
// anything, and kReport shows what a change would give without making it, so kReport alone reports
// switching off.
constexpr std::uint16_t kOn = 0x0001, kQuery = 0x0100, kCaps = 0x4000, kReport = 0x8000;
// The value expected in the top four bits of register 0x8180 while zoom is on; the tests mask with
// 0xF0000000 before comparing.
constexpr std::uint32_t kZoomBit = 0x20000000;

// Gathers the return value and the filled-in fields, because the request record itself is local to
// the helper below.
struct ZoomAnswer {
    std::int16_t result;
    ModeRequest mode;
    std::uint16_t state, magnification;
};

// The mode, the state and the magnification start out as 0xCC filler, so a field the service fails
// to write shows up as a wrong value instead of a believable 0. The request points at the mode
// inside the answer, so the service fills it in place.
ZoomAnswer Zoom(std::uint16_t flags) {
    ZoomAnswer answer = {};
    std::memset(&answer.mode, 0xCC, sizeof answer.mode);
    ZoomRequest request = {&answer.mode, 0xCCCC, 0xCCCC};
    answer.result = VIDSYN(VIDSYN_ZOOM, flags, &request);
    answer.state = request.state;
    answer.magnification = request.magnification;
    return answer;
}

// The tests here need only the result of a mode set, so one overload for temporaries is enough.
std::int16_t Set(ModeRequest&& request) {
    return VIDSYN(VIDSYN_SET_MODE, 0, &request);
}

// Offers one mode with the streams registers off, at 8 bits, and one with them on, at 24 bits. The
// fixture does not start the machine: one test has to call Zoom before Enable.
class ZoomTest : public ::testing::Test {
  protected:
    ZoomTest() : machine(ZoomMachine()) {}
    // Static, because it runs in the constructor's initializer list, before the machine member
    // exists.
    static DriverMachineSetup ZoomMachine() {
        DriverMachineSetup setup;
        setup.monitor_modes = {"1024,768,8", "1024,768,24"};
        return setup;
    }
    DriverMachine machine;
};

TEST_F(ZoomTest, OnOffAndTheirQueries) {
    machine.StartEnabled();
    ASSERT_EQ(Set(Wish(1024, 768, 24)), 0);
    // A query answers with the state itself, 0 for off and 1 for on, so here 0 does not mean a
    // change has succeeded.
    ZoomAnswer a = Zoom(kQuery);
    EXPECT_EQ(a.result, 0);
    EXPECT_EQ(a.mode.width, 1024);
    EXPECT_EQ(a.mode.height, 768);
    EXPECT_EQ(a.state, 0);
    EXPECT_EQ(a.magnification, 1);
    EXPECT_EQ(Zoom(0).result, 2);  // already off

    a = Zoom(kOn);
    EXPECT_EQ(a.result, 0);
    // Zoom doubles the picture, so the visible part of 1024x768 is halved each way to 512x384, and
    // the magnification is 2.
    EXPECT_EQ(a.mode.width, 512);
    EXPECT_EQ(a.mode.height, 384);
    EXPECT_EQ(a.mode.bpp, 24);
    EXPECT_EQ(a.magnification, 2);
    EXPECT_EQ(Mmio(machine.pc(), 0x8180) & 0xF0000000, kZoomBit);
    a = Zoom(kQuery);
    EXPECT_EQ(a.result, 1);
    EXPECT_EQ(a.mode.width, 512);
    EXPECT_EQ(Zoom(kOn).result, 2);  // already on

    // Reporting a change to the state already set is not refused and changes nothing.
    machine.pc().TakeTraceText();
    a = Zoom(kOn | kReport);
    EXPECT_EQ(a.result, 0);
    EXPECT_EQ(a.mode.width, 512);
    EXPECT_EQ(a.mode.height, 384);
    // Without kOn the report describes switching off: the full 1024 pixels and state 0, although
    // zoom stays on, as the check of zoom_active shows.
    a = Zoom(kReport);
    EXPECT_EQ(a.result, 0);
    EXPECT_EQ(a.mode.width, 1024);
    EXPECT_EQ(a.state, 0);
    EXPECT_FALSE(TouchedHardware(machine.pc()));
    EXPECT_EQ(machine.lib().zoom_active, 1);

    // Remembers the low 28 bits while zoom is on. After switching off, the whole register must
    // equal them: the top four bits are cleared and the rest is untouched.
    const std::uint32_t other_bits = Mmio(machine.pc(), 0x8180) & 0x0FFFFFFF;
    EXPECT_EQ(Zoom(0).result, 0);
    EXPECT_EQ(Mmio(machine.pc(), 0x8180), other_bits);
    EXPECT_EQ(machine.lib().zoom_active, 0);
}

TEST_F(ZoomTest, RefusedWhereNotPossibleButQueriesAnswer) {
    // Start leaves out Enable, so the first call can show that even the capability question gets
    // -1 at this point.
    machine.Start();
    EXPECT_EQ(Zoom(kCaps).result, -1);  // before Enable
    ASSERT_EQ(VIDSYN(VIDSYN_ENABLE, 0, nullptr), 0x1000);
    ASSERT_EQ(Set(Wish(1024, 768, 8)), 0);  // streams off: no zoom
    machine.pc().TakeTraceText();
    ZoomAnswer a = Zoom(kOn);
    EXPECT_EQ(a.result, 2);
    EXPECT_EQ(a.mode.width, 1024);  // the record is filled all the same
    EXPECT_EQ(a.state, 0);
    // Reporting is refused as well: it passes over the check for a state already set, but not over
    // the check whether the mode can zoom.
    EXPECT_EQ(Zoom(kOn | kReport).result, 2);
    // The capability answer is about the driver as a whole, so it is 1 even in a mode that cannot
    // zoom.
    EXPECT_EQ(Zoom(kCaps).result, 1);
    EXPECT_EQ(Zoom(kQuery).result, 0);
    EXPECT_FALSE(TouchedHardware(machine.pc()));

    ASSERT_EQ(Set(Wish(1024, 768, 24)), 0);
    // The 24-bit mode could zoom, so the refusal that follows comes from the open adjustment
    // alone.
    machine.lib().adjust_active = 1;
    EXPECT_EQ(Zoom(kOn).result, 2);
    machine.lib().adjust_active = 0;
    // The null record is replaced inside the service, and the zoom still takes effect.
    EXPECT_EQ(VIDSYN(VIDSYN_ZOOM, kOn, nullptr), 0);  // no record: a private one
    EXPECT_EQ(machine.lib().zoom_active, 1);
    ASSERT_EQ(Set(Wish(1024, 768, 24)), 0);  // every mode set ends zoom
    EXPECT_EQ(machine.lib().zoom_active, 0);
}

TEST_F(ZoomTest, ARecordWithoutAModeBufferIsRefused) {
    machine.StartEnabled();
    ASSERT_EQ(Set(Wish(1024, 768, 24)), 0);
    ZoomRequest request = {nullptr, 0xCCCC, 0xCCCC};
    EXPECT_EQ(VIDSYN(VIDSYN_ZOOM, kOn, &request), 2);
    // The filler is still there: with no mode buffer the record is left alone, unlike the refusal
    // for a mode that cannot zoom, which fills it.
    EXPECT_EQ(request.state, 0xCCCC);
    EXPECT_EQ(machine.lib().zoom_active, 0);
}

// The mode is passed by reference, because the service writes into it the mode of the output that
// was asked about.
std::int16_t Output(std::uint16_t flags, ModeRequest& mode) {
    return VIDSYN(VIDSYN_SELECT_OUTPUT, flags, &mode);
}

// The TV has a single row, 640,480,16. That forces a smaller size when coming from 1024x768 at 16
// bits and leaves the monitor's 8-bit mode without a counterpart.
class OutputTest : public ::testing::Test {
  protected:
    OutputTest() : machine(OutputMachine()) {}
    static DriverMachineSetup OutputMachine() {
        DriverMachineSetup setup;
        setup.monitor_modes = {"640,480,16", "1024,768,16", "1024,768,8"};
        setup.tv_modes = {"640,480,16"};
        return setup;
    }
    DriverMachine machine;
};

TEST_F(OutputTest, ToTheTvAndBackWithTheSavedMonitorMode) {
    machine.StartEnabled();
    ASSERT_EQ(Set(Wish(1024, 768, 16)), 0);
    ModeRequest mode;
    EXPECT_EQ(Output(kQuery, mode), 0);

    // Report only: the TV mode is shown, nothing changes.
    machine.pc().TakeTraceText();
    EXPECT_EQ(Output(kOn | kReport, mode), 0);
    EXPECT_EQ(mode.width, 640);
    EXPECT_EQ(mode.height, 480);
    // The TV shows 640 pixels but the line stays 1024 wide, so the layout of the picture in memory
    // survives the switch.
    EXPECT_EQ(mode.virtual_width, 1024);
    EXPECT_FALSE(machine.lib().tv_active);
    EXPECT_FALSE(TouchedHardware(machine.pc()));
    // The report describes the TV mode in the caller's record only; the library's own current mode
    // is still the monitor's.
    EXPECT_EQ(machine.lib().current_mode.width, 1024);

    EXPECT_EQ(Output(kOn, mode), 0);
    EXPECT_TRUE(machine.lib().tv_active);
    EXPECT_EQ(mode.width, 640);
    EXPECT_EQ(machine.lib().current_mode.width, 640);
    EXPECT_EQ(machine.lib().current_mode.virtual_width, 1024);
    EXPECT_EQ(machine.pc().crtc_timing().h_display_px(), 640);
    // Flag 0x10 says that a monitor mode is saved for the way back.
    EXPECT_EQ(machine.lib().mode_flags & 0x10, 0x10);
    EXPECT_EQ(Output(kQuery, mode), 1);
    EXPECT_EQ(Output(kOn, mode), 2);  // already on the TV

    EXPECT_EQ(Output(0, mode), 0);
    EXPECT_FALSE(machine.lib().tv_active);
    // The size comes from the saved mode. The monitor also has a 640,480,16 row, which would be
    // the outcome if the TV's mode had been used for the search.
    EXPECT_EQ(mode.width, 1024);
    EXPECT_EQ(mode.height, 768);
    EXPECT_EQ(mode.virtual_width, 1024);  // the TV mode's
    EXPECT_EQ(machine.lib().current_mode.width, 1024);
    EXPECT_EQ(machine.pc().crtc_timing().h_display_px(), 1024);
    EXPECT_EQ(Output(0, mode), 2);  // already on the monitor
}

TEST_F(OutputTest, AModeSetOnTheTvForgetsTheSavedMonitorMode) {
    machine.StartEnabled();
    ASSERT_EQ(Set(Wish(1024, 768, 16)), 0);
    ModeRequest mode;
    ASSERT_EQ(Output(kOn, mode), 0);
    ASSERT_EQ(Set(Wish(640, 480, 16)), 0);
    // The set on the TV clears the flag, so the saved 1024x768 no longer counts.
    EXPECT_EQ(machine.lib().mode_flags & 0x10, 0);
    // With kReport and no kOn, this asks what returning to the monitor would give without doing
    // it, so the TV is still active afterwards.
    EXPECT_EQ(Output(kReport, mode), 0);  // the monitor asked for the TV's current mode
    EXPECT_EQ(mode.width, 640);
    EXPECT_TRUE(machine.lib().tv_active);
}

TEST_F(OutputTest, NoTvModeOfTheDepthKeepsTheMonitor) {
    machine.StartEnabled();
    ASSERT_EQ(Set(Wish(1024, 768, 8)), 0);
    ModeRequest mode;
    // The depth is kept across a switch. The current mode has 8 bits and the TV offers only 16, so
    // the switch is refused and the monitor mode stays.
    EXPECT_EQ(Output(kOn, mode), 2);
    EXPECT_FALSE(machine.lib().tv_active);
    EXPECT_EQ(machine.lib().current_mode.width, 1024);
    machine.lib().adjust_active = 1;
    EXPECT_EQ(Output(kOn | kReport, mode), 2);
    EXPECT_EQ(Output(kQuery, mode), 0);  // the query still answers
}

TEST(SelectOutput, NotAvailableBeforeEnableOrWithoutTvModes) {
    DriverMachineSetup setup;
    setup.tv_modes = {};
    DriverMachine machine(setup);
    machine.Start();
    ModeRequest mode;
    // Even the query gives -1 before Enable. That differs from 2, which refuses a single change
    // while the service itself is available.
    EXPECT_EQ(VIDSYN(VIDSYN_SELECT_OUTPUT, kQuery, &mode), -1);
    // Enabling succeeds without any TV mode; only the output service stays unavailable, as the
    // next call shows.
    ASSERT_EQ(VIDSYN(VIDSYN_ENABLE, 0, nullptr), 0x1000);
    EXPECT_EQ(VIDSYN(VIDSYN_SELECT_OUTPUT, kQuery, &mode), -1);
}

}  // namespace
