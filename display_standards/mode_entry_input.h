// Mode entries of several lines: the /etc/fb.modes entry (mode "NAME", geometry, timings,
// hsync, vsync ... endmode) and the XFree86 Mode section that fbset -x prints (Mode "NAME",
// DotClock, HTimings, VTimings, Flags ... EndMode).
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "display_standards/modeline_input.h"

namespace display_standards {

// Whether the line opens a mode entry: "mode" (any case) and a quoted name.
bool OpensModeEntry(const InputLine& line);

struct ModeEntryResult {
    std::optional<ImportedTiming> timing;
    InputError error;  // when timing is empty
};

// Reads the entry whose first line is lines[first]; *next becomes the index of the line after
// its "endmode". An fb.modes entry's timing is pixclock (picoseconds), left (back porch),
// right (front porch), upper, lower, hslen, vslen, its syncs low (negative) unless "high";
// a "# D: X MHz" comment inside the entry gives the clock when it lies within 0.5 % of the
// one the entry states, so an entry printed with its clock in MHz reads back exactly.
ModeEntryResult ParseModeEntry(const std::vector<InputLine>& lines, std::size_t first,
                               std::size_t* next);

}  // namespace display_standards
