// The manual page vidsyn.1, written from the tool's command line as CLI11 knows it, which the
// command table (command_table.h) builds: the program's description, its options, every
// command of each group with its own options and subcommands, and the help footer. The build
// writes it with `vidsyn --manual-page`, so the page and `vidsyn --help` always describe the
// same commands.
#pragma once

#include <iosfwd>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class App;
}

namespace vidsyn_tool {

// Text as roff prints it literally: backslashes and minus signs escaped, and a "." or "'" at
// the start of a line kept from being read as a request.
std::string RoffText(std::string_view text);

// What the page says beyond app's description, as plain text (RoffText escapes it).
struct ManualPageText {
    // The syntax shown for a command in place of its bare path, by path: "zoom" gives
    // "zoom on|off|query|caps [--report]".
    std::map<std::string, std::string> syntax;
    struct Item {
        std::string tag;  // shown in bold; empty for a paragraph
        std::string text;
    };
    struct Section {
        std::string title;  // "EXIT STATUS"
        std::vector<Item> items;
    };
    // Sections after the commands' (EXIT STATUS, FILES, EXAMPLES, SEE ALSO), in order. An
    // item of EXAMPLES is a command line, shown as typed.
    std::vector<Section> sections;
};

// Writes the manual page (section 1) of the program name described by app, of the given
// version. Options and commands without a group (hidden ones) are left out, as --help leaves
// them out.
void WriteManualPage(const CLI::App& app, const std::string& name, const std::string& version,
                     std::ostream& out, const ManualPageText& text = {});

}  // namespace vidsyn_tool
