// Moving a mode's timing between TIMING.INI and the formats of the rest of the display world:
// the timing in TIMING.INI's terms, and its X11 modeline, /etc/fb.modes entry and TIMING.INI
// section (reading them back is in timing_input.h). Pure text work: the library's
// reading of TIMING.INI happens in the callers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vidsyn_tool {

// One mode's timing in TIMING.INI's terms. The total is kept as given: it may differ from
// display + front porch + sync + back porch in a file, and the card is programmed with the
// total.
struct ExchangeTiming {
    int h_disp = 0, h_fp = 0, h_sync = 0, h_bp = 0, h_total = 0;
    int v_disp = 0, v_fp = 0, v_sync = 0, v_bp = 0, v_total = 0;
    bool h_negative = false;  // "H_SYNC_POL" 1: negative-going sync
    bool v_negative = false;
    int disp_skew = 0, hor_skew = 0;
    std::uint32_t pixel_khz = 0;          // "MHz" in thousandths
    std::optional<std::uint32_t> hz_mhz;  // "Hz" in thousandths when given; else computed
};

// Refresh of the timing in thousandths of a hertz, rounded; 0 without a total.
std::uint32_t RefreshMillihertz(const ExchangeTiming& t);
// Horizontal frequency in Hz, rounded; 0 without a total.
std::uint32_t LineFrequencyHz(const ExchangeTiming& t);

// Why the timing cannot be written as a modeline (a sync edge past the total, a width of 0),
// or empty when it can.
std::string ModelineFault(const ExchangeTiming& t);

// The X11 modeline, preceded by a comment line with refresh, line frequency and clock:
//   # 640x480 59.94 Hz hsync: 31.47 kHz; pclk: 25.175 MHz
//   Modeline "640x480"  25.175  640 656 752 800  480 490 492 525  -hsync -vsync
std::string FormatModeline(const ExchangeTiming& t);
// The /etc/fb.modes entry: geometry (with the depth given) and timings (pixel clock in
// picoseconds, back porch, front porch, upper, lower, horizontal and vertical sync lengths).
std::string FormatFbMode(const ExchangeTiming& t, int bpp);
// The TIMING.INI section of the timing, keys in the files' own order and spelling.
std::string FormatTimingSection(const std::string& name, const ExchangeTiming& t);

}  // namespace vidsyn_tool
