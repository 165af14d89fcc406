// Every command of the vidsyn tool, in one table: its name, its one line of help, where it can
// be given and the function that does it. The command line (its CLI11 subcommands), the
// console (the words of chains and scripts) and the manual page all take their commands from
// this table, so that a command is added, renamed or described in one place.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tool/console/console.h"

namespace CLI {
class App;
}

namespace vidsyn_tool {

struct ToolOptions;

// Where a command can be given.
enum class CommandPlaces {
    kCommandLine,            // only as `vidsyn NAME ...`, its words read by CLI11
    kCommandLineAndConsole,  // a console command: alone, in "+" chains and in scripts
};

// Gives a command-line command its options, its rules for subcommands and its callback,
// which stores the tool's exit code in *exit_code.
using CommandDefinition = void (*)(CLI::App& command, ToolOptions& options, int* exit_code);

struct ToolCommand {
    // The command's words: "set", "timing"; a subcommand follows its parent's name
    // ("timing import") and comes after its parent in the table.
    std::string_view name;
    // A console command's whole syntax, shown after its help ("set WxHxB [--virtual N]");
    // empty for a command-line command, whose syntax CLI11 prints from its options.
    std::string_view usage;
    std::string_view summary;  // the line of help of `vidsyn --help` and the manual page
    CommandPlaces places;
    CommandFunction run = nullptr;       // a console command's function
    CommandDefinition define = nullptr;  // a command-line command's definition
};

// The table, in the order `vidsyn --help` lists the commands.
std::span<const ToolCommand> ToolCommands();

// The console command of that name; nullptr when there is none (a command-line command, a
// subcommand, or a word that is no command).
const ToolCommand* FindConsoleCommand(std::string_view name);

// The names of the console commands, in the table's order.
std::vector<std::string> ConsoleCommandNames();

// Adds every command of the table to app as a subcommand (a subcommand's under its parent),
// console commands in their own group of the help, and the console's help text as app's
// footer.
void AddToolCommands(CLI::App& app, ToolOptions& options, int* exit_code);

}  // namespace vidsyn_tool
