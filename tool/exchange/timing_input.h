// "vidsyn timing import": reading the timings that the tools of the display world print into
// TIMING.INI's terms, with a precise account of what is wrong where.
#pragma once

#include <string>
#include <vector>

#include "display_standards/modeline.h"
#include "display_standards/modeline_input.h"

namespace vidsyn_tool {

// The display standards' reading of the text forms, under the tool's names.
using display_standards::ImportedTiming;
using display_standards::InputError;
using display_standards::InputLine;
using display_standards::ParseClockKhz;
using display_standards::ParseModelineWords;
using display_standards::ParseWhole;
using display_standards::SplitLines;
using display_standards::SyntaxError;
using display_standards::TimingError;
using display_standards::TimingOrError;
using display_standards::Word;

// TIMING.INI fields are signed 16-bit.
constexpr int kLargestTimingField = 32767;

struct ImportResult {
    std::vector<ImportedTiming> timings;  // in input order
    InputError error;                     // when timings is empty
    // Timings that were read but do not hold together (an interlaced mode, a sync past the
    // total), left out while others were found; when none is found the first is the error.
    std::vector<InputError> left_out;
};

// Reads every timing of the input, which is one of:
// - X11 modelines, one a line, with or without the word "Modeline" and with the name quoted,
//   unquoted (xrandr's argument form, also after "xrandr --newmode") or left out; the word
//   "Modeline" may stand anywhere in its line, so edid-decode's or cvt's output can be pasted
//   whole;
// - /etc/fb.modes entries (mode "NAME" ... endmode) and the XFree86 Mode sections fbset -x
//   prints (Mode "NAME" DotClock HTimings VTimings Flags EndMode);
// - one detailed timing written as KEY=value pairs with TIMING.INI's keys (H_DISP, H_FP,
//   H_SYNC, H_BP, the vertical twins, polarities as 0/1 or +/-, MHz; H_TOTAL, V_TOTAL, Hz,
//   DISP_SKEW and HOR_SKEW optional), when the first line that is not a comment holds a "=".
// Lines that are none of these ("#" comments, blank lines, an EDID hex dump, a decoding's
// text) are passed over; an input in which nothing is a timing is an error. A text that is
// not what its format needs is an error wherever it stands.
ImportResult ParseTimingInput(const std::string& text);

}  // namespace vidsyn_tool
