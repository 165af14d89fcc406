// Whether a monitor takes a timing: both ends of each range included, each frequency rounded
// once from the clock and the totals, the maximum pixel clock when given.
#include "display_standards/monitor_ranges.h"

#include <gtest/gtest.h>

#include "display_standards/known_timings.h"

namespace {

using display_standards::CheckRanges;
using display_standards::FrequencyRanges;

TEST(MonitorRanges, OneAnswerAtTheEdges) {
    // 800 x 600 at 60 Hz: 40 MHz over 1056 x 628 is 37878.79 Hz (37879 rounded) and
    // 60316.54 mHz (60317 rounded).
    const display_standards::Timing t =
        display_standards::ToTiming(*display_standards::FindDmtTiming(800, 600, 60));
    const struct {
        const char* what;
        FrequencyRanges ranges;
        bool takes;
    } kCases[] = {
        {"open ranges", {}, true},
        {"the rounded line frequency is the top", {30000, 37879, 0, 100000, 0}, true},
        {"a hertz below it", {30000, 37878, 0, 100000, 0}, false},
        {"37.6 kHz, not rounded to 38", {30000, 37600, 50000, 100000, 0}, false},
        {"the rounded line frequency is the bottom", {37879, 64000, 0, 100000, 0}, true},
        {"the rounded refresh is the top", {0, 64000, 50000, 60317, 0}, true},
        {"a millihertz below it", {0, 64000, 50000, 60316, 0}, false},
        {"the refresh above the bottom", {0, 64000, 60318, 75000, 0}, false},
        {"the clock at the maximum", {0, 64000, 0, 100000, 40000}, true},
        {"the clock above the maximum", {0, 64000, 0, 100000, 39999}, false},
    };
    for (const auto& c : kCases) {
        const auto check = CheckRanges(c.ranges, t);
        EXPECT_EQ(check.takes(), c.takes) << c.what;
        EXPECT_EQ(check.line_hz, 37879u);
        EXPECT_EQ(check.refresh_millihertz, 60317u);
    }
    // A timing without totals has no frequencies to take.
    EXPECT_FALSE(
        CheckRanges({30000, 64000, 50000, 100000, 0}, display_standards::Timing{}).takes());
}

}  // namespace
