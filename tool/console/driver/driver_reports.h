// The longer reports of the driver console: the mode set with everything it did, and the raw
// service call.
#pragma once

#include "tool/console/console.h"
#include "vidsyn/vidsyn.h"

namespace vidsyn_tool {

// Calls SetMode with the request and prints the result, the mode chosen and why, its timing
// and frequencies, the card's resulting registers and clocks, the change messages posted and
// the virtual time the mode set took (in JSON: the result, the record and the same facts).
void ReportModeSet(Console& console, ModeRequest request);

}  // namespace vidsyn_tool
