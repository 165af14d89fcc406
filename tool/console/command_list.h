// Every command of the tool, group by group as the command table orders them: the overview that
// `vidsyn help` and `vidsyn --help` print, one line a command, and the guide's command page in
// Markdown, each command with its syntax and options, which `vidsyn --command-list` writes.
#pragma once

#include <iosfwd>
#include <string>

namespace CLI {
class App;
}

namespace vidsyn_tool {

// The syntax of a command as it is typed, after "vidsyn": a console command's from its row
// ("zoom on|off|query|caps [--report]"), another's from its CLI11 positionals and options
// ("profile get FILE SECTION [KEY] [--default TEXT]"). path: the command's words.
std::string CommandSyntax(const CLI::App& app, const std::string& path);

// The overview of app (built by AddToolCommands): the usage, every command of each group with
// its line of help, the global options, and where to read more.
std::string CommandOverview(const CLI::App& app);

// The guide's page of commands, in Markdown: the global options, then each group with each
// command's syntax, its help and its options.
void WriteCommandList(const CLI::App& app, std::ostream& out);

}  // namespace vidsyn_tool
