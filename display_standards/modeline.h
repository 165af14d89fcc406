// A timing written in the text forms of the X11 and Linux framebuffer world: the X11 modeline,
// xrandr's --newmode command line and the /etc/fb.modes entry.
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
// The xrandr command that adds the timing as a mode of that name, with a line end:
//   xrandr --newmode "1920x1080_60.00"  148.500  1920 2008 2052 2200  1080 1084 1089 1125  +hsync
//   +vsync
std::string FormatXrandrNewMode(const Timing& t, const std::string& name);

}  // namespace display_standards
