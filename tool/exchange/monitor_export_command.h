// "vidsyn monitor export FILE": the machine's monitor, as its registry and TIMING.INI
// describe it, written as a binary EDID (- for standard output).
#pragma once

#include <string>

#include "tool/base/tool_context.h"

namespace vidsyn_tool {

// Writes the EDID to file; returns the tool's exit code.
int RunMonitorExport(const ToolOptions& options, const std::string& file);

}  // namespace vidsyn_tool
