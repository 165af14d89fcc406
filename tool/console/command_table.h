// Every command of the vidsyn tool, in one table: its name, its syntax, its one line of help,
// where it can be given and the function that does it. The command line (its CLI11
// subcommands), the console (the words of chains, scripts and the prompt), `vidsyn help
// COMMAND`, `vidsyn COMMAND --help`, the manual page and the shell completions all take their
// commands from this table, so that a command is added, renamed or described in one place.
//
// A console command's syntax is written once, in its row's usage, in this small grammar:
//     NAME WORD...  [| WORD...]        forms, " | " between them, the name only in the first
//     on|off|query                     one of these words, as typed (completed, suggested)
//     WxHxB, FILE, VALUE               a value (any word with a capital letter)
//     [WORD]  [--flag]  [--option N]   optional; an option with a value has a second word
// From it come the checking of the words (UsageError's "did you mean" and the syntax shown
// after a usage error, see SyntaxError), completion at the prompt and in the shells, and the
// help. A command's function therefore never writes its usage itself.
//
// Adding a command of the command line alone (`vidsyn NAME`, read by CLI11):
//   1. Write void DefineNameCommand(CLI::App& command, ToolOptions& options, int* exit_code)
//      (declared in tool/base/tool_context.h): it adds the command's options and positionals with
//      their help to `command`, and a callback that stores the exit code in *exit_code.
//   2. Add one row: {"name", "", "one line of help", kLine, nullptr, DefineNameCommand}; a
//      subcommand is named "parent name" and comes after its parent.
// CLI11 then parses it, and its options (declared once, in the definition) show in
// `vidsyn NAME --help`, `vidsyn help NAME`, the manual page and the shell completions.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tool/console/console.h"

namespace CLI {
class App;
class Formatter;
}  // namespace CLI

namespace vidsyn_tool {

struct ManualPageText;
struct ToolOptions;

// Where a command can be given.
enum class CommandPlaces {
    kCommandLine,            // only as `vidsyn NAME ...`, its words read by CLI11
    kCommandLineAndConsole,  // a console command: alone, in "+" chains and in scripts
    kConsoleSession,         // a word of a running console only (help, quit at the prompt)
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
    // What a console command's options do, one line each as the help shows them:
    // "--report: ask what a change would give, changing nothing\n" (a command-line command's
    // options are described where CLI11 declares them).
    std::string_view options = {};
};

// A console command's options with what each does, in the order of its syntax: the option as
// the syntax writes it ("--virtual N") and its line of help (empty when the row gives none).
std::vector<std::pair<std::string, std::string>> ConsoleOptions(const ToolCommand& command);

// The table, in the order `vidsyn --help` lists the commands.
std::span<const ToolCommand> ToolCommands();

// The titles of the groups the help lists the commands in, in their order ("The display
// driver (VIDSYN)", "Monitors and timings", ...).
std::vector<std::string_view> CommandGroupTitles();

// The title of the group a row of the table belongs to.
std::string_view CommandGroup(const ToolCommand& command);

// The rows of a group, in the order the help lists them.
std::vector<const ToolCommand*> CommandsOfGroup(std::string_view title);

// The console command of that name; nullptr when there is none (a command-line command, a
// subcommand, or a word that is no command).
const ToolCommand* FindConsoleCommand(std::string_view name);

// The names of the console commands (the session's own words included), in the table's order.
std::vector<std::string> ConsoleCommandNames();

// What a console command's words do not fit in its syntax, with the word that was probably
// meant: "\"of\" is not one of on, off, query, caps (did you mean \"off\"?)", "--reprt is
// not an option of zoom (did you mean \"--report\"?)", "WxHxB is missing". Empty when the
// shape fits (a value may still be out of its range). words: those after the name.
std::string SyntaxProblem(const ToolCommand& command, const std::vector<std::string>& words);

// The words that may come next after the given ones (those after the name): the choices of
// the next word of every form that still fits, and the command's options; for completion.
std::vector<std::string> NextWords(const ToolCommand& command,
                                   const std::vector<std::string>& given);

// The name of the value that may come next after the given words ("FILE" after "run" or after
// "picture --svg", "WxHxB" after "set"); empty when what comes next is typed as written, or
// nothing. For completing file names where a command takes one.
std::string NextValue(const ToolCommand& command, const std::vector<std::string>& given);

// Every word of a console command's syntax that is typed as written (choices and options), in
// the order of its usage; for the shells' completion.
std::vector<std::string> SyntaxWords(const ToolCommand& command);

// The help formatter of the tool: a console command's usage line is its syntax from the table
// ("Usage: vidsyn zoom on|off|query|caps [--report]"); the others are CLI11's.
std::shared_ptr<CLI::Formatter> ToolHelpFormatter();

// What the manual page says beyond the command line: each console command's syntax, the
// console's own words (help, quit), exit status, files, examples and related pages.
ManualPageText ToolManualPageText();

// Adds every command of the table to app as a subcommand (a subcommand's under its parent),
// console commands in their own group of the help, and the console's help text as app's
// footer.
void AddToolCommands(CLI::App& app, ToolOptions& options, int* exit_code);

}  // namespace vidsyn_tool
