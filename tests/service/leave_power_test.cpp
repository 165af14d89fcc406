// LeaveMode, RestoreMode, GetModeName and SetPowerState through VIDSYN.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/service/driver_machine.h"
#include "vidsyn/records/library_state.h"

namespace {

using vidsyn_test::DriverMachine;
using vidsyn_test::DriverMachineSetup;
using vidsyn_test::Mmio;
using vidsyn_test::SequencerWrites;
using vidsyn_test::TouchedHardware;
using vidsyn_test::Wish;

// Taking the record by rvalue reference lets a test pass a Wish temporary directly. Whatever
// SetMode fills in is dropped with it, so the tests look at the library state and the card
// instead.
std::int16_t Set(ModeRequest&& request) {
    return VIDSYN(VIDSYN_SET_MODE, 0, &request);
}

// Holds 8, 16 and 24 bits per pixel, so that each test finds its wish as an exact row and Set
// returns 0; a nearest match would return 1.
DriverMachineSetup Modes() {
    DriverMachineSetup setup;
    setup.monitor_modes = {"640,480,8", "1024,768,8", "800,600,16", "1024,768,24"};
    return setup;
}

TEST(LeaveRestore, AZoomedTwentyFourBitModeComesBackZoomed) {
    DriverMachine machine(Modes());
    machine.StartEnabled();
    ASSERT_EQ(Set(Wish(1024, 768, 24)), 0);
    ASSERT_EQ(VIDSYN(VIDSYN_ZOOM, 0x0001, nullptr), 0);

    EXPECT_EQ(VIDSYN(VIDSYN_LEAVE_MODE, 0, nullptr), 0);
    EXPECT_NE(machine.pc().card().sr[0x01] & 0x20, 0);  // the screen stays off
    EXPECT_EQ(machine.pc().card().cr[0x67] & 0x0C, 0);  // streams registers off
    EXPECT_EQ(machine.lib().zoom_active, 1);            // kept for RestoreMode
    EXPECT_EQ(machine.lib().depth24_reinit, 1);

    // Drops the trace of SetMode, Zoom and LeaveMode, so that the sequencer writes compared below
    // come from RestoreMode alone.
    machine.pc().TakeTraceText();
    ModeRequest mode;
    // The 0xCC fill shows that RestoreMode writes the fields itself; the size and depth expected
    // below cannot be left over from the caller.
    std::memset(&mode, 0xCC, sizeof mode);
    EXPECT_EQ(VIDSYN(VIDSYN_RESTORE_MODE, 0, &mode), 0);
    // The depth-change preparation ran although the depth stays 24: 640x480x8 first.
    EXPECT_EQ(SequencerWrites(machine.pc(), 0x17), (std::vector<std::uint8_t>{0x00, 0x20}));
    EXPECT_EQ(machine.lib().depth24_reinit, 0);
    // The zoom halves 1024x768 to 512x384, and the record reports that visible part. virtual_width
    // stays 1024 because the line in memory keeps its full length.
    EXPECT_EQ(mode.width, 512);
    EXPECT_EQ(mode.height, 384);
    EXPECT_EQ(mode.bpp, 24);
    EXPECT_EQ(mode.virtual_width, 1024);
    EXPECT_EQ(machine.lib().zoom_active, 1);
    EXPECT_EQ(Mmio(machine.pc(), 0x8180) & 0xF0000000, 0x20000000u);
    EXPECT_EQ(machine.lib().current_mode.width, 1024);  // the driver's mode is the whole one
    EXPECT_EQ(machine.pc().card().sr[0x01] & 0x20, 0);
    // Zooming leaves the display timing alone: the CRTC still scans 1024 pixels a line although
    // the record says 512.
    EXPECT_EQ(machine.pc().crtc_timing().h_display_px(), 1024);
}

TEST(LeaveRestore, RestoreWithoutRecordOrZoom) {
    DriverMachine machine(Modes());
    machine.StartEnabled();
    ASSERT_EQ(Set(Wish(800, 600, 16)), 0);
    ASSERT_EQ(VIDSYN(VIDSYN_LEAVE_MODE, 0, nullptr), 0);
    EXPECT_EQ(machine.lib().depth24_reinit, 0);
    EXPECT_EQ(VIDSYN(VIDSYN_RESTORE_MODE, 0, nullptr), 0);
    EXPECT_EQ(machine.pc().crtc_timing().h_display_px(), 800);
    EXPECT_EQ(machine.lib().zoom_active, 0);
    // With this flag set RestoreMode refuses with 2 and must not fill the record, so the zeroed
    // width stays 0.
    machine.lib().adjust_active = 1;
    ModeRequest mode = {};
    EXPECT_EQ(VIDSYN(VIDSYN_RESTORE_MODE, 0, &mode), 2);
    EXPECT_EQ(mode.width, 0);
}

TEST(ModeName, TheWholeFortyByteFieldOfTheCurrentRow) {
    DriverMachine machine(Modes());
    machine.Start();
    char name[40];
    EXPECT_EQ(VIDSYN(VIDSYN_GET_MODE_NAME, 0, name), -1);  // before Enable
    ASSERT_EQ(VIDSYN(VIDSYN_ENABLE, 0, nullptr), 0x1000);
    ASSERT_EQ(Set(Wish(800, 600, 16)), 0);
    vidsyn::DisplayProfile& profile = machine.lib().monitor_profile;
    std::memset(profile.modes[profile.cur_mode].name + 11, 0x5A, 29);  // bytes after the NUL
    std::memset(name, 0, sizeof name);
    EXPECT_EQ(VIDSYN(VIDSYN_GET_MODE_NAME, 0, name), 0);
    EXPECT_STREQ(name, "800,600,16");
    EXPECT_EQ(name[10], '\0');
    EXPECT_EQ(name[11], 0x5A);
    EXPECT_EQ(name[39], 0x5A);
    EXPECT_EQ(VIDSYN(VIDSYN_GET_MODE_NAME, 0, nullptr), 2);  // no buffer: refused
}

TEST(PowerState, EachStateRunsItsPhaseColumn) {
    DriverMachine machine(Modes());
    machine.StartEnabled();
    ASSERT_EQ(Set(Wish(1024, 768, 24)), 0);
    // The cases run in order on one machine, so each starts from the registers the previous one
    // left. 0x8000 comes after 0 to show that it turns the streams registers on again, with the
    // same column as state 1.
    const struct {
        std::uint16_t state;
        std::uint32_t column_value;  // REGDEF's phased line: 0x1111, 0x2222, 0x3333
        bool streams_on;
    } cases[] = {{1, 0x1111, true},  {2, 0x2222, true},      {3, 0x3333, true},
                 {0, 0x3333, false}, {0x8000, 0x1111, true}, {2, 0x2222, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state);
        EXPECT_EQ(VIDSYN(VIDSYN_SET_POWER_STATE, c.state, nullptr), 0);
        EXPECT_EQ(Mmio(machine.pc(), 0x81EC), c.column_value);
        EXPECT_EQ((machine.pc().card().cr[0x67] & 0x0C) == 0x0C, c.streams_on);
    }
    EXPECT_EQ(machine.lib().current_mode.width, 1024);
}

TEST(PowerState, UnknownStatesTouchNothing) {
    DriverMachine machine(Modes());
    machine.StartEnabled();
    ASSERT_EQ(Set(Wish(1024, 768, 8)), 0);
    machine.pc().TakeTraceText();
    // The values lie next to the accepted ones: 4 follows 3, and 0x7FFF and 0x8001 surround
    // 0x8000. 0x0100 has a low byte of 0, so a test of that byte alone would mistake it for state
    // 0.
    for (std::uint16_t state : {4, 0x7FFF, 0xFFFF, 0x8001, 0x0100}) {
        SCOPED_TRACE(testing::Message() << "state " << state);
        EXPECT_EQ(VIDSYN(VIDSYN_SET_POWER_STATE, state, nullptr), 2);
        EXPECT_FALSE(TouchedHardware(machine.pc()));
    }
}

TEST(PowerState, TheNormalStateBringsTheWiderLineBack) {
    DriverMachine machine(Modes());
    machine.StartEnabled();
    ASSERT_EQ(Set(Wish(800, 600, 16, 1024)), 0);
    ASSERT_EQ(VIDSYN(VIDSYN_SET_POWER_STATE, 3, nullptr), 0);
    machine.pc().TakeTraceText();
    ASSERT_EQ(VIDSYN(VIDSYN_SET_POWER_STATE, 0x8000, nullptr), 0);
    EXPECT_EQ(vidsyn_test::CrtcWrites(machine.pc(), 0x13), (std::vector<std::uint8_t>{0x00}));
    // A virtual width of 1024 pixels at 2 bytes each gives 2048 bytes a line, 0x0800, which stands
    // in both halves of the register. The 800 visible pixels alone would give 1600, 0x0640.
    EXPECT_EQ(Mmio(machine.pc(), 0xA4E4), 0x08000800u);
}

TEST(PowerState, BeforeAnyModeNoLinePitchIsWritten) {
    DriverMachine machine(Modes());
    machine.StartEnabled();
    machine.pc().TakeTraceText();
    // StartEnabled sets no mode, so there is no line length to bring back; the call must still
    // succeed.
    ASSERT_EQ(VIDSYN(VIDSYN_SET_POWER_STATE, 0x8000, nullptr), 0);
    EXPECT_TRUE(vidsyn_test::CrtcWrites(machine.pc(), 0x13).empty());
    EXPECT_EQ(Mmio(machine.pc(), 0xA4E4), 0u);
}

}  // namespace
