// A timing written as the TIMING.INI section the library reads: the keys in the files' own
// order and spelling.
#pragma once

#include <string>

#include "display_standards/timing.h"

namespace vidsyn_tool {

std::string FormatTimingSection(const std::string& name, const display_standards::Timing& t);

}  // namespace vidsyn_tool
