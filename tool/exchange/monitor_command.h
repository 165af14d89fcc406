// "vidsyn monitor import EDID [--json] [--install]": a real monitor, from its EDID, as the
// library's profile entries on the simulated PC.
#pragma once

#include <string>
#include <vector>

#include "tool/base/tool_context.h"

namespace vidsyn_tool {

struct ImportOptions {
    std::string file;  // EDID: a file, or "-" for standard input
    bool json = false;
    bool install = false;
};

// Runs the command. Returns the tool's exit code.
int RunMonitorImport(const ToolOptions& options, const ImportOptions& import);

}  // namespace vidsyn_tool
