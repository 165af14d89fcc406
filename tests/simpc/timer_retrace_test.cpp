// Virtual time on the simulated PC: timer channel 2 as the delay loop polls it, and the
// vertical retrace of input status 1.
#include <gtest/gtest.h>

#include <initializer_list>

#include "simpc/pit_timer.h"
#include "simpc/virtual_time.h"
#include "tests/support/machine_folder.h"

namespace {
using vidsyn_test::MachineFolder;

// The delay loop as the library writes it: one tick is one period of 1360 input clocks.
// Returns the virtual time at which the count was loaded.
std::uint64_t TimerDelay(simpc::SimulatedPc& pc, std::uint16_t ticks) {
    pc.OutByte(0x61, static_cast<std::uint8_t>((pc.InByte(0x61) & 0xFD) | 0x01));
    pc.OutByte(0x43, 0xB6);
    pc.OutByte(0x42, 0x50);
    const std::uint64_t loaded_ns = pc.time_ns();
    pc.OutByte(0x42, 0x05);
    std::uint16_t remaining = static_cast<std::uint16_t>(2 * ticks);
    std::uint16_t previous = 0xFFFF;
    do {
        pc.OutByte(0x43, 0x80);
        const std::uint8_t low = pc.InByte(0x42);
        const std::uint8_t high = pc.InByte(0x42);
        const auto value = static_cast<std::uint16_t>(low | high << 8);
        if (value < previous) {
            previous = value;
        } else {
            previous = value;
            --remaining;
        }
    } while (remaining != 0);
    return loaded_ns;
}

constexpr std::uint64_t kPollNs = 3000;  // latch and two reads

TEST(TimerTest, OneTickLastsOnePeriodOf1360Clocks) {
    MachineFolder folder;
    auto pc = folder.Load();
    const std::uint64_t loaded = TimerDelay(*pc, 1);
    const std::uint64_t last_latch = pc->time_ns() - kPollNs;
    const std::uint64_t clocks = simpc::PitTimer::ClocksBetween(loaded, last_latch);
    EXPECT_GE(clocks, 1360u);
    EXPECT_LE(clocks, 1360u + 4);  // the poll that sees the second reload
}

// Clocks are counted exactly however long the counter has run: the arithmetic is checked
// against the 128-bit formula at second boundaries and beyond the hours where ns * 1193182
// leaves 64 bits.
TEST(TimerTest, ClockArithmeticIsExactOverLongRuns) {
    const auto exact = [](std::uint64_t ns) {
        return static_cast<std::uint64_t>(static_cast<unsigned __int128>(ns) * 1193182u /
                                          1000000000u);
    };
    const std::uint64_t hour_ns = 3600ull * 1000000000u;
    for (std::uint64_t ns : std::initializer_list<std::uint64_t>{
             0ull, 1ull, 837ull, 838ull, 999999999ull, 1000000000ull, 1000000001ull,
             5 * hour_ns - 1, 1000 * hour_ns + 123456789ull}) {
        EXPECT_EQ(simpc::PitTimer::ClocksBetween(7, 7 + ns), exact(ns)) << ns;
    }
    // The next reload is the first nanosecond at which its clock has come, after hours too.
    simpc::PitTimer timer;
    timer.WritePort61(0x01, 0);
    timer.WriteControl(0xB6, 0);
    timer.WriteCounter(0x50, 0);
    timer.WriteCounter(0x05, 0);  // count 1360: a reload every 680 clocks
    for (std::uint64_t now :
         std::initializer_list<std::uint64_t>{0ull, 569000ull, 2 * hour_ns + 17, 900 * hour_ns}) {
        const std::uint64_t next = timer.NextReloadAfter(now);
        const std::uint64_t clocks = exact(next);
        EXPECT_EQ(clocks % 680, 0u) << now;
        EXPECT_GT(clocks, exact(now)) << now;
        EXPECT_LT(exact(next - 1), clocks) << now;
    }
}

// A polling loop jumps from reload to reload and latches there: the timer answers those from
// the reload it found last. A copy that has found none works everything out from the clocks;
// both must agree at the reload, inside its half period and after a new count, for an even
// and an odd count (whose first half period is a clock longer).
TEST(TimerTest, ReloadsFoundByPollingAgreeWithTheClockArithmetic) {
    for (std::uint16_t count : {std::uint16_t{1360}, std::uint16_t{1361}}) {
        simpc::PitTimer timer;
        timer.WritePort61(0x01, 0);
        timer.WriteControl(0xB6, 0);
        timer.WriteCounter(count & 0xFF, 1000);
        timer.WriteCounter(count >> 8, 2000);
        std::uint64_t now = 3000;
        for (int poll = 0; poll < 50; ++poll) {
            const simpc::PitTimer fresh = timer;  // before it finds this reload
            const std::uint64_t reload = timer.NextReloadAfter(now);
            simpc::PitTimer unknown = fresh;
            EXPECT_EQ(reload, unknown.NextReloadAfter(now)) << count << " poll " << poll;
            for (std::uint64_t later : {0ull, 1ull, 3000ull, 569000ull, 571000ull}) {
                EXPECT_EQ(timer.CountAt(reload + later), fresh.CountAt(reload + later))
                    << count << " poll " << poll << " +" << later;
            }
            now = reload + 3000 + (poll % 7 == 6 ? 600000 : 0);  // now and then a later poll
            if (poll == 30) {  // a new count: what was found is forgotten
                timer.WriteControl(0xB6, now);
                timer.WriteCounter(0x00, now);
                timer.WriteCounter(0x02, now);
            }
        }
    }
}

TEST(TimerTest, DelaysScaleWithTheTicks) {
    MachineFolder folder;
    auto pc = folder.Load();
    const std::uint64_t start = pc->time_ns();
    TimerDelay(*pc, 250);
    EXPECT_NEAR(static_cast<double>(pc->time_ns() - start) / 1e6, 250 * 1360 / 1193.182, 0.01);

    const std::uint64_t before_zero = pc->time_ns();
    TimerDelay(*pc, 0);  // latches and reads once
    EXPECT_EQ(pc->time_ns() - before_zero, 5 * 1000 + kPollNs);
}

TEST(TimerTest, CounterCountsDownByTwoAndLatchHoldsUntilRead) {
    MachineFolder folder;
    auto pc = folder.Load();
    pc->OutByte(0x61, 0x01);
    pc->OutByte(0x43, 0xB6);
    pc->OutByte(0x42, 0x50);
    pc->OutByte(0x42, 0x05);
    EXPECT_EQ(pc->timer().CountAt(pc->time_ns()) % 2, 0);
    pc->OutByte(0x43, 0x80);
    const std::uint16_t latched = pc->timer().CountAt(pc->time_ns() - 1000);
    pc->AdvanceTime(100000);  // the counter moves on, the latch does not
    pc->OutByte(0x43, 0x80);  // a second latch before reading is ignored
    const std::uint8_t low = pc->InByte(0x42);
    const std::uint8_t high = pc->InByte(0x42);
    EXPECT_EQ(low | high << 8, latched);
    EXPECT_LE(latched, 1360);

    pc->OutByte(0x61, 0x00);  // a closed gate stops the count
    const std::uint16_t stopped = pc->timer().CountAt(pc->time_ns());
    pc->AdvanceTime(500000);
    EXPECT_EQ(pc->timer().CountAt(pc->time_ns()), stopped);
}

// Polls input status 1 until bit 3 equals want; returns the virtual time of that read (a
// repeated poll may skip ahead, so the read's time is the clock after it less its cost).
std::uint64_t PollUntil(simpc::SimulatedPc& pc, bool want, int limit = 1000000) {
    for (int i = 0; i < limit; ++i) {
        const bool retrace = (pc.InByte(0x3DA) & 0x08) != 0;
        if (retrace == want) return pc.time_ns() - simpc::kAccessCostNs;
    }
    return 0;
}

void ProgramVga640x480(simpc::SimulatedPc& pc) {
    pc.OutWord(0x3D4, 0x0E11);  // unprotect CR00-CR07
    const std::pair<std::uint8_t, std::uint8_t> set[] = {
        {0x00, 0x5F}, {0x01, 0x4F}, {0x04, 0x52}, {0x05, 0x1E}, {0x06, 0x0B},
        {0x07, 0x3E}, {0x10, 0xEA}, {0x11, 0x0C}, {0x12, 0xDF}, {0x17, 0xA3}};
    for (auto [index, value] : set)
        pc.OutWord(0x3D4, static_cast<std::uint16_t>(index | value << 8));
    pc.OutWord(0x3C4, 0x0101);  // 8-dot characters
    pc.OutByte(0x3C2, 0xE3);    // 25.175 MHz
}

TEST(RetraceTest, EdgesFollowTheProgrammedFrame) {
    MachineFolder folder;
    auto pc = folder.Load();
    ProgramVga640x480(*pc);
    const double frame_us = 800.0 * 525 / 25.175;
    const double retrace_us = 800.0 * 2 / 25.175;  // two lines
    PollUntil(*pc, false);
    const std::uint64_t first = PollUntil(*pc, true);
    const std::uint64_t end = PollUntil(*pc, false);
    const std::uint64_t second = PollUntil(*pc, true);
    EXPECT_NEAR((second - first) / 1000.0, frame_us, 1.0);
    EXPECT_NEAR((end - first) / 1000.0, retrace_us, 1.0);
    EXPECT_NEAR(pc->frame_timing().refresh_hz(), 59.94, 0.01);
}

TEST(RetraceTest, UnknownTimingFallsBackTo60Hz) {
    MachineFolder folder;
    auto pc = folder.Load();
    ProgramVga640x480(*pc);
    pc->OutByte(0x3C2, 0xEB);  // misc clock select 10: no clock known
    EXPECT_FALSE(pc->frame_timing().from_registers);
    PollUntil(*pc, false);
    const std::uint64_t first = PollUntil(*pc, true);
    PollUntil(*pc, false);
    const std::uint64_t second = PollUntil(*pc, true);
    EXPECT_NEAR((second - first) / 1000.0, 1e6 / 60, 1.0);
}

TEST(RetraceTest, ACardWithoutRetraceNeverSetsBit3) {
    MachineFolder folder;
    folder.Write("machine.ini", "[card]\nretrace=no\n");
    auto pc = folder.Load();
    EXPECT_EQ(PollUntil(*pc, true, 1000000), 0u);
    EXPECT_NEAR(pc->time_us(), 1e6, 1.0);  // a million polls are a second of virtual time
}

}  // namespace
