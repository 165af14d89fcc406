// "vidsyn monitor import EDID [--json] [--install]": a real monitor, from its EDID, as the
// library's profile entries on the simulated PC.
#pragma once

#include <string>
#include <vector>

#include "tool/base/tool_context.h"

namespace vidsyn_tool {

// Runs the command; words are what follows "monitor" on the command line ("import", EDID
// and the options). Returns the tool's exit code.
int RunMonitorImport(const ToolOptions& options, const std::vector<std::string>& words);

}  // namespace vidsyn_tool
