// A timing written in the text forms of the X11 and Linux framebuffer world: the X11 modeline
// (which xrandr's --newmode takes as its arguments) and the /etc/fb.modes entry.
#pragma once

#include <string>

#include "display_standards/timing.h"

namespace display_standards {

// Why the timing cannot be written as a modeline (a sync edge past the total, a width of 0),
// or empty when it can.
std::string ModelineFault(const Timing& t);

// The X11 modeline, preceded by a comment line with refresh, line frequency and clock:
//   # 640x480 59.94 Hz hsync: 31.47 kHz; pclk: 25.175 MHz
//   Modeline "640x480"  25.175  640 656 752 800  480 490 492 525  -hsync -vsync
std::string FormatModeline(const Timing& t);
// The /etc/fb.modes entry: geometry (with the depth given) and timings (pixel clock in
// picoseconds, back porch, front porch, upper, lower, horizontal and vertical sync lengths).
std::string FormatFbMode(const Timing& t, int bpp);

}  // namespace display_standards
