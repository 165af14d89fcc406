// A timing's frequencies against a monitor's ranges.
#include "display_standards/monitor_ranges.h"

namespace display_standards {

FrequencyRanges RangesOf(const RangeLimits& r) {
    FrequencyRanges f;
    f.h_min_hz = static_cast<std::uint32_t>(r.h_min_khz) * 1000;
    f.h_max_hz = static_cast<std::uint32_t>(r.h_max_khz) * 1000;
    f.v_min_millihertz = static_cast<std::uint32_t>(r.v_min_hz) * 1000;
    f.v_max_millihertz = static_cast<std::uint32_t>(r.v_max_hz) * 1000;
    f.max_pixel_khz = r.max_clock_mhz > 0 ? static_cast<std::uint32_t>(r.max_clock_mhz) * 1000 : 0;
    return f;
}

RangeCheck CheckRanges(const FrequencyRanges& ranges, const Timing& t) {
    RangeCheck c;
    c.line_hz = LineFrequencyHz(t);
    c.refresh_millihertz = RefreshMillihertz(t);
    c.line_too_low = c.line_hz < ranges.h_min_hz;
    c.line_too_high = c.line_hz > ranges.h_max_hz;
    c.refresh_too_low = c.refresh_millihertz < ranges.v_min_millihertz;
    c.refresh_too_high = c.refresh_millihertz > ranges.v_max_millihertz;
    c.clock_too_high = ranges.max_pixel_khz > 0 && t.pixel_khz > ranges.max_pixel_khz;
    return c;
}

}  // namespace display_standards
