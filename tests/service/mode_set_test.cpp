// SetMode through VIDSYN: the guard of an open adjustment, the wider line pitch, the zoom
// check after programming, the row that is programmed, and the depth-change preparation of
// processor 988.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/service/driver_machine.h"
#include "vidsyn/records/library_state.h"

namespace {

using vidsyn_test::CrtcWrites;
using vidsyn_test::DriverMachine;
using vidsyn_test::DriverMachineSetup;
using vidsyn_test::Mmio;
using vidsyn_test::SequencerWrites;
using vidsyn_test::TouchedHardware;
using vidsyn_test::Wish;

// Takes a named request, so a test can read back what the service wrote into the record during the
// call.
std::int16_t Set(ModeRequest& request) {
    return VIDSYN(VIDSYN_SET_MODE, 0, &request);
}
// Takes a temporary such as Wish(640, 480, 8). Inside the function the parameter has a name, so
// its address may be passed on, and whatever the service writes into it is lost when the call
// returns.
std::int16_t Set(ModeRequest&& request) {
    return VIDSYN(VIDSYN_SET_MODE, 0, &request);
}

// The rows cover 8, 16 and 24 bits, but there is no 800,600,24 row, so a test that needs 24 bits
// has to ask for 640x480 or 1024x768.
DriverMachineSetup EveryDepth() {
    DriverMachineSetup setup;
    setup.monitor_modes = {"640,480,8",  "800,600,8",   "1024,768,8", "640,480,16",
                           "800,600,16", "1024,768,16", "640,480,24", "1024,768,24"};
    return setup;
}

TEST(SetMode, RefusedWhileAnAdjustmentIsOpenAndNothingIsTouched) {
    DriverMachine machine(EveryDepth());
    machine.StartEnabled();
    ASSERT_EQ(Set(Wish(640, 480, 8)), 0);
    // This has to be a copy, not a reference, because it is compared with the live record after
    // the refused call.
    const ModeRequest before = machine.lib().current_mode;
    machine.lib().adjust_active = 1;
    // Drops the trace of start-up and of the first mode set, so the hardware check below sees only
    // the refused call.
    machine.pc().TakeTraceText();
    ModeRequest request = Wish(1024, 768, 16);
    EXPECT_EQ(Set(request), 2);
    EXPECT_FALSE(TouchedHardware(machine.pc()));
    EXPECT_EQ(request.width, 1024);
    // A successful set completes the request in place. Here the virtual width is still 0, so the
    // refusal came before the request was filled in.
    EXPECT_EQ(request.virtual_width, 0);
    EXPECT_EQ(std::memcmp(&machine.lib().current_mode, &before, sizeof before), 0);
}

TEST(SetMode, ProgramsTheModeAndKeepsTheCompletedRequest) {
    DriverMachine machine(EveryDepth());
    machine.StartEnabled();
    // No row is 1000x700. The answer is 1 instead of 0, and the request is changed to 800x600, the
    // largest 16-bit row that fits inside the wish.
    ModeRequest request = Wish(1000, 700, 16);
    EXPECT_EQ(Set(request), 1);
    const ModeRequest& current = machine.lib().current_mode;
    // The whole records are compared byte for byte, so the caller's request and the library's copy
    // have to agree in each field, not just in the size.
    EXPECT_EQ(std::memcmp(&current, &request, sizeof request), 0);
    EXPECT_EQ(current.width, 800);
    // 800 pixels at 2 bytes each give 1600 bytes per line.
    EXPECT_EQ(current.line_bytes, 1600);
    const auto timing = machine.pc().crtc_timing();
    EXPECT_EQ(timing.h_display_px(), 800);
    EXPECT_EQ(timing.v_display, 600);
    EXPECT_EQ(machine.pc().card().dac_mask, 0xFF);
    EXPECT_EQ(machine.pc().card().sr[0x01] & 0x20, 0);  // the screen is on again
    EXPECT_EQ(machine.pc().card().sr[0x17], 0x10);      // the 16-bit section's list ran
}

TEST(SetMode, AWiderVirtualLineGetsItsOwnPitch) {
    DriverMachine machine(EveryDepth());
    machine.StartEnabled();
    // The picture is 800 pixels wide but the line is 1024, so the pitch is 1024 * 2 = 2048 bytes,
    // or 0x0800, and the register holds that value in its high and low halves.
    ASSERT_EQ(Set(Wish(800, 600, 16, 1024)), 0);
    EXPECT_EQ(Mmio(machine.pc(), 0xA4E4), 0x08000800u);  // 2048 bytes in both halves
    EXPECT_EQ(Mmio(machine.pc(), 0xACE4), 0x08000800u);
    // The offset counts units of 8 bytes: 2048 / 8 = 256 = 0x100. The low eight bits are 0x00 and
    // go to CR13; the ninth bit goes to CR51 bit 4, which the next check reads.
    EXPECT_EQ(machine.pc().card().cr[0x13], 0x00);  // offset 256
    EXPECT_EQ((machine.pc().card().cr[0x51] >> 4) & 3, 1);
    // The profile keeps the pitch in pixels, while the registers above hold bytes.
    EXPECT_EQ(vidsyn::ActiveProfile(machine.lib()).line_pitch, 1024);
    ASSERT_EQ(Set(Wish(800, 600, 16)), 0);  // as wide as the picture: the mode's own pitch
    // 800 * 2 = 1600 = 0x0640, so the pitch of the wider line does not survive the next mode set.
    EXPECT_EQ(Mmio(machine.pc(), 0xA4E4), 0x06400640u);
}

TEST(SetMode, ZoomIsPossibleOnlyWhereTheStreamsRegistersAreOn) {
    DriverMachine machine(EveryDepth());
    machine.StartEnabled();
    ASSERT_EQ(Set(Wish(1024, 768, 8)), 0);
    // Bit 0 of the mode flags says whether zoom is possible. It has to follow the mode that was
    // just programmed, so the same size is set at two depths.
    EXPECT_EQ(machine.lib().mode_flags & 1, 0);
    ASSERT_EQ(Set(Wish(1024, 768, 24)), 0);  // the 24-bit section switches the streams on
    EXPECT_EQ(machine.pc().card().cr[0x67] & 0x0C, 0x0C);
    EXPECT_EQ(machine.lib().mode_flags & 1, 1);
}

TEST(SetMode, TheFirstRowOfASizeIsProgrammedWhenTwoShareIt) {
    DriverMachineSetup setup;
    // The first and last entries differ only in their separators and describe the same size and
    // depth.
    setup.monitor_modes = {"1024,768,8", "640,480,8", "1024*768*8"};
    DriverMachine machine(setup);
    machine.StartEnabled();
    // Both spellings must have become rows of their own; otherwise the test could pass without a
    // duplicate in the table.
    ASSERT_EQ(machine.lib().monitor_profile.mode_count, 3);
    ASSERT_EQ(Set(Wish(1024, 768, 8)), 0);
    char name[40];
    // The name comes back as the row spells it, so the commas tell the first row from the third.
    ASSERT_EQ(VIDSYN(VIDSYN_GET_MODE_NAME, 0, name), 0);
    EXPECT_STREQ(name, "1024,768,8");
}

// One case is a pair of mode sets on a machine of its own. The expectations cover only the second
// set, the one that changes the depth or keeps it.
struct PreparationCase {
    const char* what;
    std::uint16_t processor;
    std::uint16_t from_bpp, to_bpp;
    bool bios_mode;                  // BIOS mode 0x100 set
    std::vector<std::uint8_t> sr17;  // depth-section writes of SR17 in the second set
    int pauses;  // 200-tick pauses: the preparation's, and the streams registers' switch-on
};

// The search goes on one character after the start of a match, so overlapping matches would count
// too: "aa" occurs twice in "aaa".
int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(SetMode, DepthChangePreparationOfProcessor988) {
    // The second and fourth cases make the same depth change. On 988 there is one more SR17 write,
    // 0x00 ahead of 0x20, and one more pause, which together show what the preparation adds. Going
    // to 16 bits, the preparation shows as a BIOS mode set instead, without a pause.
    const PreparationCase cases[] = {
        {"988, 8 to 16 bits", 988, 8, 16, true, {0x10}, 0},
        {"988, 8 to 24 bits", 988, 8, 24, false, {0x00, 0x20}, 2},
        {"988, same depth", 988, 16, 16, false, {0x10}, 0},
        {"other processor, 8 to 24 bits", 964, 8, 24, false, {0x20}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DriverMachineSetup setup = EveryDepth();
        setup.processor = c.processor;
        DriverMachine machine(setup);
        machine.StartEnabled();
        ASSERT_EQ(Set(Wish(640, 480, c.from_bpp)), 0);
        // The list of BIOS calls keeps growing over the machine's life, so its length is noted
        // here and the loop below starts from it.
        const std::size_t bios_before = machine.pc().bios_calls().size();
        machine.pc().TakeTraceText();
        ASSERT_EQ(Set(Wish(1024, 768, c.to_bpp)), 0);
        const auto& calls = machine.pc().bios_calls();
        bool set_0x100 = false;
        // AX 0x4F02 is the VESA call that sets a mode. Bit 15 of BX only asks to keep the display
        // memory, so it is masked off and 0x8100 counts as mode 0x100 too.
        for (std::size_t i = bios_before; i < calls.size(); ++i)
            set_0x100 =
                set_0x100 || (calls[i].in.ax == 0x4F02 && (calls[i].in.bx & 0x7FFF) == 0x100);
        EXPECT_EQ(set_0x100, c.bios_mode);
        EXPECT_EQ(SequencerWrites(machine.pc(), 0x17), c.sr17);
        EXPECT_EQ(Count(machine.pc().TraceText(), "delay 200 ticks"), c.pauses);
        // Whatever the preparation did to the hardware, the timing left at the end must be that of
        // the requested mode.
        EXPECT_EQ(machine.pc().crtc_timing().h_display_px(), 1024);
    }
}

}  // namespace
