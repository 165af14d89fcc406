// Writing an exported or edited EDID in the format asked for, to a file or standard output,
// with the recipe for putting it to use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tool/base/tool_context.h"
#include "tool/exchange/edid_override.h"

namespace vidsyn_tool {

// Writes the EDID to file ("-": standard output, the recipe then to standard error), an
// existing file replaced whole or left as it was; the recipe goes to standard output.
// Returns the tool's exit code; command names the command in an error.
int WriteEdidFile(const ToolOptions& options, const std::string& command,
                  const std::vector<std::uint8_t>& edid, EdidFileFormat format,
                  const std::string& file);

}  // namespace vidsyn_tool
