// Whether the machine's card drives a timing at a depth: its video memory holds the picture,
// the library programs its clock synthesizer and that comes within 0.5 % of the pixel clock,
// and the CRT controller's registers and the line pitch hold every value the library
// computes for the timing.
#pragma once

#include <string>

#include "display_standards/timing.h"
#include "tool/exchange/clock_choice.h"
#include "vidsyn/records/display_profile.h"
#include "vidsyn/records/library_state.h"

namespace vidsyn_tool {

// The largest pixel clock error a card file's clock may have against the timing's.
constexpr double kClockTolerancePercent = 0.5;

struct CardDrive {
    std::string why_not;  // empty when the card drives the timing
    ClockChoice clock;    // the synthesizer's closest clock (when the library programs it)
    std::string pll;      // the card file's "pll" value of that clock
};

// Asked of the library started on the machine (profile p of lib): its card file's clock
// synthesizer and depth section, its video memory less the reservation.
CardDrive CardDrivesTiming(vidsyn::LibraryState& lib, vidsyn::DisplayProfile& p,
                           const display_standards::Timing& t, int bpp);

}  // namespace vidsyn_tool
