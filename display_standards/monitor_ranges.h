// Whether a monitor takes a timing: the one answer to it, for every user of the ranges a
// monitor states (an EDID's range limits, a registry's ranges): the timing's line frequency
// and refresh, each rounded once from its clock and totals, against closed ranges.
#pragma once

#include <cstdint>
#include <limits>

#include "display_standards/edid.h"
#include "display_standards/timing.h"

namespace display_standards {

// The frequencies a monitor takes, each range with both ends included.
struct FrequencyRanges {
    std::uint32_t h_min_hz = 0, h_max_hz = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t v_min_millihertz = 0,
                  v_max_millihertz = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t max_pixel_khz = 0;  // 0: no limit given
};

// An EDID's range limits as frequency ranges: whole kHz and Hz as stored, the maximum pixel
// clock when given.
FrequencyRanges RangesOf(const RangeLimits& r);

// The answer for one timing, with the frequencies it was given on.
struct RangeCheck {
    std::uint32_t line_hz = 0;             // LineFrequencyHz of the timing
    std::uint32_t refresh_millihertz = 0;  // RefreshMillihertz of the timing
    bool line_too_low = false, line_too_high = false;
    bool refresh_too_low = false, refresh_too_high = false;
    bool clock_too_high = false;
    bool takes() const {
        return !line_too_low && !line_too_high && !refresh_too_low && !refresh_too_high &&
               !clock_too_high;
    }
};

// Whether the monitor of those ranges takes the timing: its line frequency in Hz and its
// refresh in millihertz (each rounded to the nearest from the pixel clock and the totals, the
// one rounding) within the ranges, its pixel clock at most the maximum. A timing without
// totals has frequencies of 0 and is taken by no range above 0.
RangeCheck CheckRanges(const FrequencyRanges& ranges, const Timing& t);

}  // namespace display_standards
