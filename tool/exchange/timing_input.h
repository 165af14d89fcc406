// "vidsyn timing import": reading the timings that the tools of the display world print into
// TIMING.INI's terms, with a precise account of what is wrong where.
#pragma once

#include <string>
#include <vector>

#include "display_standards/modeline.h"

namespace vidsyn_tool {

// Where an input went wrong: 1-based line and column of standard input, and what is wrong.
struct InputError {
    int line = 0;
    int column = 0;
    std::string message;
    // Whether the text could be read but its timing does not hold together (exit 1), rather
    // than the text not being a timing at all (exit 2).
    bool timing_fault = false;
};

// One timing found in the input, with the name the input gave it ("1024x768-60"; empty when
// it gave none) and the line it starts on.
struct ImportedTiming {
    display_standards::Timing timing;
    std::string label;
    int line = 0;
};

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
