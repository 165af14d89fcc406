// "vidsyn monitor export FILE": the machine's monitor, as its registry and TIMING.INI
// describe it, written as a binary EDID (- for standard output).
#pragma once

#include <string>
#include <vector>

#include "tool/base/tool_context.h"

namespace vidsyn_tool {

// Runs the command; words are what follows "monitor" ("export", FILE and the options).
// Returns the tool's exit code.
int RunMonitorExport(const ToolOptions& options, const std::vector<std::string>& words);

}  // namespace vidsyn_tool
