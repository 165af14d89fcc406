// "vidsyn profile get|put": the library's own INI reader and writer on one file.
#include <CLI/CLI.hpp>
#include <iostream>

#include "tool/tool_context.h"

namespace vidsyn_tool {

void RegisterProfileCommands(CLI::App& app, ToolOptions& /*options*/, int* exit_code) {
    auto* profile = app.add_subcommand("profile", "read and write keys of a profile file");
    profile->require_subcommand(1);
    auto* get = profile->add_subcommand("get", "print a key's value, or a section's lines");
    get->callback([exit_code] {
        std::cerr << "vidsyn: profile get is not available yet\n";
        *exit_code = kExitNotFound;
    });
}

}  // namespace vidsyn_tool
