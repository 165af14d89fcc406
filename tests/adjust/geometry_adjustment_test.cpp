// Picture geometry adjustment through VSC: the begin/adjust/end state machine, reading and
// setting sizes and positions, the monitor's frequency limits, and the line EndAdjust stores.
//
// The current mode is 640 x 480 x 8 (800/640/16/96/48 and 525/480/10/2/33, 25.175 MHz,
// 59.94 Hz). Its resize limits on a 64 kHz monitor: horizontal totals 792 to 896, vertical
// totals 477 to 584.
#include "vidsyn/adjust/geometry_adjustment.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/adjust/adjust_machine.h"
#include "vidsyn/adjust/porch_position.h"
#include "vidsyn/adjust/vsc_entry.h"

namespace {

using namespace vidsyn;
using namespace vidsyn::adjust;
using vidsyn_test::Sentinel;
using vidsyn_test::VscTest;

constexpr std::uint16_t kHSize = kAdjustHorizontalSize;
constexpr std::uint16_t kVSize = kAdjustVerticalSize;
constexpr std::uint16_t kHPos = kAdjustHorizontalPosition;
constexpr std::uint16_t kVPos = kAdjustVerticalPosition;

class GeometryAdjustment : public VscTest {
  protected:
    void SetUp() override {
        VscTest::SetUp();
        ASSERT_EQ(SetMode(640, 480, 8), 0);
    }
    std::int32_t Begin(std::uint16_t count = 8, std::uint16_t width = 0, std::uint16_t height = 0,
                       std::uint16_t bpp = 0, std::uint16_t zero = 0) {
        AdjustBegin record = {count, zero, width, height, bpp, {}};
        return Vsc(kVscBeginAdjust, 0, &record);
    }
    // Reads a value; the record comes back as filled.
    AdjustValue Read(std::uint16_t sub_code, std::int32_t* result = nullptr,
                     std::uint16_t flags = 0) {
        AdjustValue record = Sentinel<AdjustValue>();
        record.count = 8;
        const std::int32_t r = Vsc(kVscAdjust, sub_code | flags, &record);
        if (result) *result = r;
        return record;
    }
    std::int32_t Set(std::uint16_t sub_code, std::uint16_t value, std::uint16_t flags = 0,
                     std::uint16_t* written_back = nullptr) {
        AdjustValue record = Sentinel<AdjustValue>();
        record.count = 8;
        record.value = value;
        const std::int32_t r = Vsc(kVscAdjust, kAdjustSet | sub_code | flags, &record);
        if (written_back) *written_back = record.value;
        return r;
    }
    std::int32_t End(std::uint16_t flags) { return Vsc(kVscEndAdjust, flags, nullptr); }
    const vidsyn::TimingParams& adjusted() { return lib().adjustment.adjusted; }
    // The timing the card's CRT controller registers encode now.
    simpc::CrtcTiming card() { return pc().crtc_timing(); }
};

// A call that doesn't fit the state returns -2 and changes nothing: adjusting or ending with no
// adjustment open, and beginning while one is.
TEST_F(GeometryAdjustment, StateMachine) {
    EXPECT_EQ(Set(kHPos, 50), -2);
    // The refused read left the sentinel in the value field.
    EXPECT_EQ(Read(kHPos).value, 0xCCCC);
    EXPECT_EQ(End(3), -2);

    EXPECT_EQ(Begin(), 0);
    EXPECT_EQ(lib().adjust_active, 1);
    EXPECT_EQ(Begin(), -2);
    EXPECT_EQ(End(2), 0);  // storing alone keeps the adjustment open
    EXPECT_EQ(lib().adjust_active, 1);
    // With neither flag the call succeeds and the adjustment stays open.
    EXPECT_EQ(End(0), 0);
    EXPECT_EQ(lib().adjust_active, 1);
    EXPECT_EQ(End(1), 0);
    EXPECT_EQ(lib().adjust_active, 0);
    EXPECT_EQ(End(1), -2);
    EXPECT_EQ(Begin(), 0);
}

// A field that isn't zero must equal the current mode's, the record needs at least 8 words and its
// zero word must be 0; anything else is -3 and opens nothing.
TEST_F(GeometryAdjustment, BeginChecksTheRecordAgainstTheCurrentMode) {
    const struct {
        std::uint16_t count, width, height, bpp, zero;
        std::int32_t result;
    } cases[] = {
        {8, 0, 0, 0, 0, 0},    {8, 640, 480, 8, 0, 0}, {8, 640, 0, 0, 0, 0}, {7, 0, 0, 0, 0, -3},
        {8, 800, 0, 0, 0, -3}, {8, 0, 600, 0, 0, -3},  {8, 0, 0, 16, 0, -3}, {8, 0, 0, 0, 1, -3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " " << c.width << "x" << c.height << "x"
                                        << c.bpp << " zero word " << c.zero);
        EXPECT_EQ(Begin(c.count, c.width, c.height, c.bpp, c.zero), c.result);
        EXPECT_EQ(lib().adjust_active, c.result == 0 ? 1 : 0);
        // Clears the flag directly so that the next row starts closed; otherwise its Begin would
        // return -2 whatever its record held.
        lib().adjust_active = 0;
    }
}

TEST_F(GeometryAdjustment, BeginReturnsTheMonitorNameFrom28Words) {
    AdjustBegin record = Sentinel<AdjustBegin>();
    // The sentinel would fail the checks on the zero word and on the mode, so these fields are
    // cleared; the name keeps its 0xCC bytes.
    record.count = 27, record.zero = 0, record.width = record.height = record.bpp = 0;
    EXPECT_EQ(Vsc(kVscBeginAdjust, 0, &record), 0);
    EXPECT_EQ(static_cast<unsigned char>(record.monitor_name[0]), 0xCC);
    // Closes the first adjustment, as a second begin would be refused with -2.
    EXPECT_EQ(End(1), 0);
    record.count = 28;
    EXPECT_EQ(Vsc(kVscBeginAdjust, 0, &record), 0);
    EXPECT_STREQ(record.monitor_name, "UNKNOWN monitor");
}

// A size reads as maximum total - current total, and its range is the largest value that can be
// set: 103 gives the smallest total, 896 - 103 - 1 = 792. A position is the back porch's share of
// the span, which is the blanking less the sync and one unit for each porch: 800 - 640 - 96 - 2 =
// 62. With nothing changed yet, value and base agree.
TEST_F(GeometryAdjustment, ReadingGivesValueRangeAndBase) {
    ASSERT_EQ(Begin(), 0);
    const struct {
        std::uint16_t sub_code, value, range, base;
    } cases[] = {
        {kHSize, 96, 103, 96},  // 896 - 800, 896 - 792 - 1
        {kVSize, 59, 106, 59},  // 584 - 525, 584 - 477 - 1
        {kHPos, 75, 100, 75},   // (48 - 1) x 100 / 62
        {kVPos, 78, 100, 78},   // (33 - 1) x 100 / 41
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "sub-code " << c.sub_code);
        std::int32_t result = 0;
        const AdjustValue record = Read(c.sub_code, &result);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(record.value, c.value);
        EXPECT_EQ(record.range, c.range);
        EXPECT_EQ(record.base_value, c.base);
        EXPECT_EQ(record.h_freq, 0xCCCCCCCCu);  // only with the frequency flag
    }
}

// An unknown sub-code, or a reset asked for as a read, gives -5; a missing or too short record
// gives -3.
TEST_F(GeometryAdjustment, RefusedRequests) {
    ASSERT_EQ(Begin(), 0);
    const struct {
        std::uint16_t parameter, count;
        std::int32_t result;
    } cases[] = {
        {0, 8, -5},  // reading the reset
        {5, 8, -5},
        {20, 8, -5},
        {kAdjustSet | 15, 8, -5},
        {kAdjustSet | 20, 8, -5},
        {kHPos, 7, -3},               // reading needs 8 words
        {kAdjustSet | kHPos, 1, -3},  // setting needs 2
        {0x1000 | kHPos, 8, 0},       // bit 12 is ignored
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "parameter 0x" << std::hex << c.parameter);
        AdjustValue record = Sentinel<AdjustValue>();
        record.count = c.count;
        // Matters only to the rows that set. All of those are refused, so the back porch must
        // still be 48 at the end.
        record.value = 50;
        EXPECT_EQ(Vsc(kVscAdjust, c.parameter, &record), c.result);
    }
    EXPECT_EQ(Vsc(kVscAdjust, kHPos, nullptr), -3);
    EXPECT_EQ(adjusted().h_bp, 48);
}

// The back porch is 1 + span x percent / 100 and the front porch takes the rest, so neither falls
// below 1. At 50 % horizontally that is 1 + 31 = 32, leaving 64 - 32 = 32.
TEST_F(GeometryAdjustment, PositionsFromZeroToHundred) {
    ASSERT_EQ(Begin(), 0);
    // The order of the rows matters: each 101 % row expects the porches that the 100 % step on its
    // axis left, since a refused position changes nothing.
    const struct {
        std::uint16_t sub_code, percent;
        std::int32_t result;
        std::int16_t back_porch, front_porch;
    } cases[] = {
        {kHPos, 0, 0, 1, 63},    {kHPos, 100, 0, 63, 1}, {kHPos, 101, -3, 63, 1},
        {kHPos, 50, 0, 32, 32},  {kVPos, 0, 0, 1, 42},   {kVPos, 100, 0, 42, 1},
        {kVPos, 101, -3, 42, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "sub-code " << c.sub_code << " " << c.percent << " %");
        EXPECT_EQ(Set(c.sub_code, c.percent), c.result);
        const bool vertical = c.sub_code == kVPos;
        EXPECT_EQ(vertical ? adjusted().v_bp : adjusted().h_bp, c.back_porch);
        EXPECT_EQ(vertical ? adjusted().v_fp : adjusted().h_fp, c.front_porch);
        // Moving the picture never touches the totals, and so not the frequencies either.
        EXPECT_EQ(adjusted().h_total, 800);
        EXPECT_EQ(adjusted().v_total, 525);
    }
}

TEST_F(GeometryAdjustment, SizeStepsStayWithinTheMonitorsFrequencies) {
    // A 32 kHz monitor accepts horizontal frequencies up to 32,320 Hz.
    folder.WriteProfile("MONITOR.INI",
                        "[UNKNOWN monitor]\r\nmaxKHz=32\r\nminKHz=31\r\n640,480,8=0,0,0,0\r\n");
    // The file was changed after the fixture's mode set; beginning an adjustment reads the profile
    // again, so the new limits apply.
    ASSERT_EQ(Begin(), 0);
    // The total is maximum - value - 1 in 16-bit arithmetic, so 0xFFFF acts as -1 and asks for the
    // maximum itself, 896 or 584. A refused row keeps the total of the row before and writes back
    // maximum - total: 896 - 785 = 111. For the refused vertical 106 this is 584 - 478 = 106,
    // equal to the request by coincidence.
    const struct {
        std::uint16_t sub_code, value;
        std::int32_t result;
        std::uint16_t read_back;  // the value field after the call
        std::int16_t total;
    } cases[] = {
        {kHSize, 110, 0, 110, 785},      // 32,070 Hz
        {kHSize, 117, -3, 111, 785},     // 778: 32,358 Hz, above the maximum
        {kHSize, 0xFFFF, -3, 111, 785},  // 896: 53.52 Hz, below 90 % of 59.94 Hz
        {kVSize, 105, 0, 105, 478},      // 65.83 Hz
        {kVSize, 106, -3, 106, 478},     // 477: 65.97 Hz, above 110 %
        {kVSize, 0xFFFF, -3, 106, 478},  // 584: 53.88 Hz, below 90 %
    };
    std::uint16_t previous_sub_code = kHSize;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "sub-code " << c.sub_code << " value " << c.value);
        // Each direction starts from the base timing: the limits check both frequencies.
        if (c.sub_code != previous_sub_code) {
            // Without the reset the horizontal total would still be 785, and 32,070 Hz over 478
            // lines is 67.09 Hz, above 110 % of 59.94 Hz, so the first vertical row would be
            // refused.
            ASSERT_EQ(Set(kAdjustReset, 0), 0);
        }
        previous_sub_code = c.sub_code;
        std::uint16_t written_back = 0;
        const std::int32_t result = Set(c.sub_code, c.value, 0, &written_back);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(written_back, c.read_back);
        EXPECT_EQ(c.sub_code == kHSize ? adjusted().h_total : adjusted().v_total, c.total);
    }
}

TEST_F(GeometryAdjustment, PreviewChangesTheTimingButNotTheCard) {
    ASSERT_EQ(Begin(), 0);
    ASSERT_EQ(card().h_retrace_start_px(), 656);  // 640 + 16
    // At 100 % the front porch is 1, but the card keeps its retrace start until a step without the
    // preview flag.
    ASSERT_EQ(Set(kHPos, 100, kAdjustPreviewOnly), 0);
    EXPECT_EQ(Read(kHPos).value, 100);
    EXPECT_EQ(card().h_retrace_start_px(), 656);
    // The next step without the flag programs everything changed so far.
    ASSERT_EQ(Set(kVPos, 50), 0);                 // span 41: back porch 21, front porch 22
    EXPECT_EQ(card().h_retrace_start_px(), 640);  // front porch 1: 641, in whole characters
    EXPECT_EQ(card().v_retrace_start, 502);
    // A reset obeys the flag as well: the timing is back at the base while the card still shows
    // the moved picture.
    ASSERT_EQ(Set(kAdjustReset, 0, kAdjustPreviewOnly), 0);
    EXPECT_EQ(card().v_retrace_start, 502);
    // Repeating the reset without the flag programs the base timing: 640 + 16 and 480 + 10.
    ASSERT_EQ(Set(kAdjustReset, 0), 0);
    EXPECT_EQ(card().h_retrace_start_px(), 656);
    EXPECT_EQ(card().v_retrace_start, 490);
}

TEST_F(GeometryAdjustment, ResizingKeepsTheRelativePosition) {
    ASSERT_EQ(Begin(), 0);
    // Of the span of 54, 75 % is 40 after truncation, so the back porch is 41 and the front porch
    // 792 - 640 - 96 - 41 = 15.
    ASSERT_EQ(Set(kHSize, 103), 0);  // total 792: span 54, 75 % gives a back porch of 41
    EXPECT_EQ(adjusted().h_total, 792);
    EXPECT_EQ(adjusted().h_bp, 41);
    EXPECT_EQ(adjusted().h_fp, 15);
    EXPECT_EQ(Read(kHSize).value, 104);  // set v, read v + 1
    ASSERT_EQ(Set(kAdjustReset, 0), 0);
    EXPECT_EQ(adjusted().h_total, 800);
    EXPECT_EQ(adjusted().h_fp, 16);
}

TEST_F(GeometryAdjustment, FrequenciesOfTheAdjustedTiming) {
    ASSERT_EQ(Begin(), 0);
    std::int32_t result = 0;
    AdjustValue record = Read(kHPos, &result, kAdjustReportFrequencies);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(record.h_freq, 314680u);  // 31,468 Hz in tenths
    // Both divisions truncate: 314,680 / 525 is 599.39, reported as 59.9 Hz.
    EXPECT_EQ(record.v_freq, 599u);     // 314,680 / 525
    // Setting with the flag reports too, when the record has the room.
    record = Sentinel<AdjustValue>();
    record.count = 8, record.value = 103;
    EXPECT_EQ(Vsc(kVscAdjust, kAdjustSet | kAdjustReportFrequencies | kHSize, &record), 0);
    EXPECT_EQ(record.h_freq, 317860u);  // 25,175,000 / 792 = 31,786 Hz
    // Two words are enough to set a position but leave no room for the frequencies; the call still
    // succeeds and the field keeps its sentinel.
    record = Sentinel<AdjustValue>();
    record.count = 2, record.value = 50;
    EXPECT_EQ(Vsc(kVscAdjust, kAdjustSet | kAdjustReportFrequencies | kHPos, &record), 0);
    EXPECT_EQ(record.h_freq, 0xCCCCCCCCu);
}

TEST_F(GeometryAdjustment, TvProfileOffersPositionsOnly) {
    // Copied after the mode set, so the TV profile has the same current mode and limits, and the
    // refusals below can only come from the TV being active.
    lib().tv_profile = lib().monitor_profile;
    lib().tv_active = true;
    ASSERT_EQ(Begin(), 0);
    std::int32_t result = 0;
    Read(kHSize, &result);
    // The same result as for an unknown sub-code, not the -3 of a value out of range.
    EXPECT_EQ(result, -5);
    EXPECT_EQ(Set(kVSize, 10), -5);
    EXPECT_EQ(Set(kHPos, 0), 0);
    EXPECT_EQ(adjusted().h_bp, 1);
}

TEST_F(GeometryAdjustment, StoreWritesTheDifferenceAndCloseProgramsTheStoredResult) {
    ASSERT_EQ(Begin(), 0);
    ASSERT_EQ(Set(kHSize, 103), 0);  // h_total 792
    // The span of 54 at 65 % gives a back porch of 1 + 35 = 36 and a front porch of 792 - 640 - 96
    // - 36 = 20. The stored line is base minus adjusted: 800 - 792 = 8 and 16 - 20 = -4.
    ASSERT_EQ(Set(kHPos, 65), 0);    // h_fp 20
    ASSERT_EQ(End(kEndAdjustStore | kEndAdjustClose), 0);
    EXPECT_EQ(folder.ReadProfile("ADJUST.INI"),
              "\r\n[card1 & UNKNOWN monitor]\r\n640,480,8=8,0,-4,0");
    EXPECT_EQ(lib().adjust_active, 0);
    // Read again from the files: the stored adjustment is in force, and programmed.
    EXPECT_EQ(adjusted().h_total, 792);
    EXPECT_EQ(adjusted().h_fp, 20);
    EXPECT_EQ(adjusted().v_total, 525);
    EXPECT_EQ(card().h_total_px(), 792);
    EXPECT_EQ(card().h_retrace_start_px(), 656);  // 640 + 20, in whole characters

    // The next adjustment starts from it, with the position the user left: the back porch
    // is the one the card produces (792 - 640 - 20 - 96), not the base one moved by 4.
    ASSERT_EQ(Begin(), 0);
    EXPECT_EQ(adjusted().h_total, 792);
    EXPECT_EQ(adjusted().h_bp, 36);
    // (36 - 1) x 100 / 54 is 64.8, cut to 64: truncation when setting and again when reading can
    // lose a percent.
    EXPECT_EQ(Read(kHPos).value, 64);  // as read right after setting 65
    // 584 - 40 - 1 = 543 lines, on the card at once but not in the file.
    ASSERT_EQ(Set(kVSize, 40), 0);
    EXPECT_EQ(card().v_total, 543);
    // Closing without the store flag drops the 543 lines but keeps what was stored earlier, and
    // programs the card to match.
    ASSERT_EQ(End(kEndAdjustClose), 0);
    EXPECT_EQ(adjusted().v_total, 525);
    EXPECT_EQ(adjusted().h_total, 792);
    EXPECT_EQ(card().v_total, 525);
    EXPECT_EQ(card().h_total_px(), 792);
}

TEST_F(GeometryAdjustment, ModeServicesRefuseWhileAnAdjustmentIsOpen) {
    ASSERT_EQ(Begin(), 0);
    EXPECT_EQ(SetMode(800, 600, 8), 2);
    // The refused set must also leave the library's record of the current mode alone.
    EXPECT_EQ(lib().current_mode.width, 640);
    ASSERT_EQ(End(kEndAdjustClose), 0);
    EXPECT_EQ(SetMode(800, 600, 8), 0);
}

// The stored line counts from the timing that already includes the monitor's own adjustment.
// MONITOR.INI takes 8 off 800 and 2 off 525; an unchanged picture therefore stores zeros, and the
// totals after the close are still 792 and 523.
TEST_F(GeometryAdjustment, StoringWithoutChangeKeepsTheMonitorsOwnAdjustment) {
    folder.WriteProfile("MONITOR.INI",
                        "[UNKNOWN monitor]\r\nmaxKHz=64\r\nminKHz=31\r\n640,480,8=8,2,0,0\r\n");
    ASSERT_EQ(Begin(), 0);
    EXPECT_EQ(adjusted().h_total, 792);
    EXPECT_EQ(adjusted().v_total, 523);
    ASSERT_EQ(End(kEndAdjustStore | kEndAdjustClose), 0);
    EXPECT_EQ(folder.ReadProfile("ADJUST.INI"),
              "\r\n[card1 & UNKNOWN monitor]\r\n640,480,8=0,0,0,0");
    EXPECT_EQ(adjusted().h_total, 792);
    EXPECT_EQ(adjusted().v_total, 523);
}

TEST(PorchPercent, ZeroSpanReportsZeroAndSetsBothPorchesToOne) {
    vidsyn::TimingParams t;
    t.h_total = 740, t.h_disp = 640, t.h_sync = 98, t.h_bp = 1, t.h_fp = 1;
    EXPECT_EQ(PorchPercent(t, false), 0);
    SetPorchPercent(t, 100, false);
    EXPECT_EQ(t.h_bp, 1);
    EXPECT_EQ(t.h_fp, 1);
}

}  // namespace
