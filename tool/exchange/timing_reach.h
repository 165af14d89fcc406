// Whether the library's mode table on a machine reaches a TIMING.INI section, and when not,
// why: what a "set" of the mode will do there.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "tool/tool_context.h"

namespace vidsyn_tool {

struct TimingReach {
    std::string name;  // the section, "1440,900,8"
    bool reached = false;
    // Why not, each in words ("not in the card file's resolution list"); when reached, what
    // still stands in the way of the mode as written (the card's clock, the monitor's
    // limits), or nothing.
    std::vector<std::string> why;
};

// Starts the library on the machine of options (as a restart does) and looks up each name
// in the monitor profile's mode table: reached when the table holds the mode and the video
// memory holds it. Otherwise the reasons: not in the card file's [RESOLUTIONS], not listed
// in the monitor's section of MONITOR.INI, wider or taller than the monitor's MaxResolution,
// more than the video memory holds. For a mode the table holds, also a pixel clock the card
// file's "pll" values do not program within 0.5 % and a timing outside the monitor's limits.
// Messages of the machine's load go to errors; an empty list when it does not load.
std::vector<TimingReach> ReachOfTimings(const ToolOptions& options,
                                        const std::vector<std::string>& names,
                                        std::ostream& errors);

// "1440,900,8: reached" or "1440,900,8: not reached: why; why", one a line.
std::string ReachText(const std::vector<TimingReach>& reach);

}  // namespace vidsyn_tool
