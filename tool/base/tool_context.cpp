// What every command of the tool shares.
#include "tool/base/tool_context.h"

#include <iostream>
#include <nlohmann/json.hpp>

namespace vidsyn_tool {

void PrintToolError(const ToolOptions& options, const std::string& message) {
    if (options.json)
        std::cerr << nlohmann::ordered_json{{"error", message}}.dump() << "\n";
    else
        std::cerr << "vidsyn: " << message << "\n";
}

}  // namespace vidsyn_tool
