// The manual page vidsyn.1, written from the tool's command line as CLI11 knows it, which the
// command table (command_table.h) builds: the program's description, its options, every
// command of each group with its own options and subcommands, and the help footer. The build
// writes it with `vidsyn --manual-page`, so the page and `vidsyn --help` always describe the
// same commands.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

namespace CLI {
class App;
}

namespace vidsyn_tool {

// Text as roff prints it literally: backslashes and minus signs escaped, and a "." or "'" at
// the start of a line kept from being read as a request.
std::string RoffText(std::string_view text);

// Writes the manual page (section 1) of the program name described by app, of the given
// version. Options and commands without a group (hidden ones) are left out, as --help leaves
// them out.
void WriteManualPage(const CLI::App& app, const std::string& name, const std::string& version,
                     std::ostream& out);

}  // namespace vidsyn_tool
