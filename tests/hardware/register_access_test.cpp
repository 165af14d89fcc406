// Register layer: the timer delay, unlock keys, the retrace wait, screen on and off, BIOS
// mode sets and memory-mapped accesses, checked through the accesses the card receives.
#include "vidsyn/hardware/register_access.h"

#include <gtest/gtest.h>

#include "tests/hardware/recording_platform.h"

namespace vidsyn_test {
namespace {

using namespace vidsyn::hardware;

TEST(TimerDelay, ProgramsChannelTwoThenCountsTwoReloadsPerTick) {
    RecordingMachine m;
    TimerDelay(m.lib, 0);
    const std::vector<Access> setup(m.card.log.begin(), m.card.log.begin() + 6);
    const std::vector<Access> expected = {
        {AccessKind::kIn, 0x61, 0x30},  {AccessKind::kOut, 0x61, 0x31},
        {AccessKind::kOut, 0x43, 0xB6}, {AccessKind::kOut, 0x42, 0x50},
        {AccessKind::kOut, 0x42, 0x05}, {AccessKind::kOut, 0x43, 0x80}};
    EXPECT_EQ(setup, expected);
    EXPECT_EQ(m.card.TimerLatches(), 1) << "TimerDelay(0) reads the counter once";

    // The model reloads every 680 clocks and latches every 97: a tick needs two reloads,
    // which come at the 8th and the 15th latch.
    for (const auto& [ticks, latches] : {std::pair{1, 15}, std::pair{3, 43}}) {
        RecordingMachine n;
        TimerDelay(n.lib, static_cast<std::uint16_t>(ticks));
        EXPECT_EQ(n.card.TimerLatches(), latches) << ticks << " ticks";
    }
}

TEST(TimerDelay, EndsOnATimerThatNeverCountsDown) {
    RecordingMachine m;
    m.card.timer_absent = true;  // every reading is 0xFFFF, which counts as a reload
    TimerDelay(m.lib, 0);
    EXPECT_EQ(m.card.TimerLatches(), 1) << "no wrap of the count from 0 to 65535";
    TimerDelay(m.lib, 2);
    EXPECT_EQ(m.card.TimerLatches(), 1 + 4);
}

TEST(UnlockCrtcTiming, WritesTheKeysThenClearsTheTimingLocks) {
    RecordingMachine m;
    m.card.crtc[0x11] = 0xFF;
    m.card.crtc[0x35] = 0xFF;
    UnlockCrtcTiming(m.lib);
    const std::vector<RegisterWrite> expected = {
        {0x38, 0x48}, {0x39, 0xA5}, {0x11, 0x7F}, {0x35, 0xCF}};
    EXPECT_EQ(m.card.CrtcWrites(), expected);
    EXPECT_EQ(m.card.CountReads(0x3D5), 2);
}

TEST(WaitVerticalRetrace, WaitsForAFreshRetraceStart) {
    RecordingMachine m;
    // Frames of 8 status reads, retrace in reads 4 to 7. Start inside a retrace.
    for (int i = 0; i < 5; ++i) m.card.InByte(0x3DA);
    const std::size_t before = m.card.log.size();
    WaitVerticalRetrace(m.lib);
    // Reads 5, 6, 7 (retrace), 8 .. 11: the wait ends at read 12, the next retrace start.
    EXPECT_EQ(m.card.log.size() - before, 8u);
    EXPECT_EQ(m.card.log.back().value, 0x08u);
}

TEST(WaitVerticalRetrace, GivesUpWhenTheRetraceNeverComes) {
    RecordingMachine m;
    m.card.retrace_never = true;
    WaitVerticalRetrace(m.lib);
    EXPECT_EQ(m.card.CountReads(0x3DA), 1 + static_cast<int>(kRetracePollLimit));
}

TEST(ScreenOffOn, ToggleOnlySequencerOneBitFive) {
    RecordingMachine m;
    m.card.sequencer[0x01] = 0x41;
    ScreenOff(m.lib);
    EXPECT_EQ(m.card.sequencer[0x01], 0x61);
    ScreenOn(m.lib);
    EXPECT_EQ(m.card.sequencer[0x01], 0x41);
}

TEST(SetBiosVideoMode, ChoosesTheBiosFunctionBySignedModeNumber) {
    struct Case {
        std::int16_t mode;
        std::uint16_t ax;
        std::uint16_t bx;
    };
    const Case cases[] = {{100, 100, 0},
                          {101, 0x4F02, 0x8065},
                          {0x103, 0x4F02, 0x8103},
                          {-1, 0xFFFF, 0},
                          {3, 0x0003, 0}};
    for (const Case& c : cases) {
        RecordingMachine m;
        SetBiosVideoMode(m.lib, c.mode);
        ASSERT_EQ(m.card.bios_calls.size(), 1u) << c.mode;
        EXPECT_EQ(m.card.bios_calls[0].ax, c.ax) << c.mode;
        EXPECT_EQ(m.card.bios_calls[0].bx, c.bx) << c.mode;
        // Unlocked before the call and again after it.
        const auto& log = m.card.log;
        const auto call = std::find_if(
            log.begin(), log.end(), [](const Access& a) { return a.kind == AccessKind::kInt10; });
        auto keys = [](auto from, auto to) {
            return std::count_if(from, to, [](const Access& a) {
                return a.kind == AccessKind::kOut && a.port == 0x3D5 && a.value == 0xA5;
            });
        };
        EXPECT_EQ(keys(log.begin(), call), 1) << c.mode;
        EXPECT_EQ(keys(call, log.end()), 1) << c.mode;
    }
}

TEST(Mmio, AccessGoesThroughTheDriversSelectorOnlyOnceItIsSet) {
    RecordingMachine m;
    WriteMmio32(m.lib, 0x8504, 0x8000);
    EXPECT_EQ(ReadMmio32(m.lib, 0x8504), 0x8000u);

    m.lib.resources.mmio_selector = 0;  // before the driver handed over its resources
    WriteMmio32(m.lib, 0x8180, 5);
    EXPECT_EQ(ReadMmio32(m.lib, 0x8180), 0xFFFFFFFFu);
    EXPECT_EQ(m.card.mmio.count(0x8180), 0u);
}

}  // namespace
}  // namespace vidsyn_test
