// A video mode's timing as the display standards describe one: the display, the porches and
// the sync of each direction, their polarities and the pixel clock, and the frequencies that
// follow from them.
#pragma once

#include <cstdint>
#include <optional>

namespace display_standards {

// The largest display, porch, sync or total a timing here holds: the formats that carry
// timings keep them in signed 16-bit fields.
constexpr int kLargestTimingValue = 32767;

// One mode's timing; an interlaced one's vertical values are per field, and its source says
// it is interlaced. The total is kept as given: it may differ from display + front porch +
// sync + back porch in a file, and a card is programmed with the total.
struct Timing {
    int h_disp = 0, h_fp = 0, h_sync = 0, h_bp = 0, h_total = 0;
    int v_disp = 0, v_fp = 0, v_sync = 0, v_bp = 0, v_total = 0;
    bool h_negative = false;  // negative-going horizontal sync
    bool v_negative = false;
    int disp_skew = 0, hor_skew = 0;  // display enable and sync delays, in characters
    std::uint32_t pixel_khz = 0;
    // The refresh the timing is named by, in thousandths of a hertz, when its source gives
    // one; otherwise the one the clock and the totals give (RefreshMillihertz).
    std::optional<std::uint32_t> refresh_millihertz;
};

// Refresh of the timing in thousandths of a hertz, rounded; 0 without a total.
std::uint32_t RefreshMillihertz(const Timing& t);
// Horizontal frequency in Hz, rounded; 0 without a total.
std::uint32_t LineFrequencyHz(const Timing& t);

}  // namespace display_standards
