// The console: one library lifetime on a simulated PC, driven by a list of commands.
//
// One invocation of the tool is one lifetime: the library starts on the machine (the
// --machine folder, or a private copy of the bundled example machine), the console hands the
// driver's resources over (SetResources with the selector the simulated card accepts, as a
// display driver does before its first mode set), and then runs the commands in order on
// that same library state. Commands come
//   - from the command line, several joined by a "+" word:
//         vidsyn set 1024x768x16 + zoom on + regs
//   - or from a script: `vidsyn run FILE` (FILE "-" is standard input), one command a line
//     (or several joined by "+"), words separated by blanks, "#" starting a comment up to
//     the end of the line. `run` is
//     itself a command, so a script can be run in the middle of a chain.
// "--json" given before the command makes every command print one JSON object (one line);
// given among a command's words it does so for that command only.
//
// Adding a console command:
//   1. Write its function, CommandStatus XxxCommand(Console& console, CommandWords& words),
//      in the file of its part (the driver's services and the card's views in driver/, the
//      control applet's functions in applet/) and declare it in that part's header
//      (driver/driver_commands.h, applet/applet_commands.h).
//   2. Add one row for it to the table in tool/command_table.cpp: its name, its whole
//      syntax (in the small grammar of command_table.h), its one line of help,
//      CommandPlaces::kCommandLineAndConsole and the function. The row's place in the table
//      is its place in `vidsyn --help`.
//   3. When its words do not fit, the function returns SyntaxError(console), which names the
//      word that does not fit, with the one probably meant, and shows the row's syntax; an
//      option the syntax does not declare never reaches it.
// The command then runs in the same lifetime alone, in "+" chains, in scripts and at the
// prompt (Tab completes its words), and `vidsyn --help`, `vidsyn help NAME`, `vidsyn NAME
// --help`, the manual page and the shells' completion describe it. A command function
// receives the Console (library, machine, output) and the words that follow its name, with
// "--json" already taken out. (A command of the command line alone has a row too, with
// CommandPlaces::kCommandLine and a function that defines its CLI11 subcommand: see
// tool/command_table.h.)
#pragma once

#include <cstdint>
#include <iosfwd>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace CLI {
class App;
}
namespace simpc {
class SimulatedPc;
}
namespace vidsyn {
struct LibraryState;
}

namespace vidsyn_tool {

class Console;
struct ToolOptions;

// The words of one command after its name ("set 1024x768x16 --virtual 1280" gives
// {"1024x768x16", "--virtual", "1280"}).
using CommandWords = std::vector<std::string>;

// What a command reports back to the run.
// The tool's exit status follows from it: 0 when every command was done (a result that only
// reports another choice, like SetMode's 1, is done), 1 when one was refused or failed, 2 when
// one was not understood; a run's status is that of its first command that was not done.
enum class CommandStatus {
    kDone,      // ran, and the library did what was asked
    kFailed,    // the library refused (a refusal code, a negative result) or the command
                // could not do what was asked (a file could not be read ...); the run goes on
                // unless it stops on failures
    kBadUsage,  // the words were not understood; the run stops here
};

using CommandFunction = CommandStatus (*)(Console& console, CommandWords& words);

// "run FILE": runs a script's commands in the running lifetime (console.cpp).
CommandStatus RunScriptCommand(Console& console, CommandWords& words);
// "help [COMMAND]": the console's commands with their syntax and help, or one command's.
CommandStatus HelpCommand(Console& console, CommandWords& words);
// "quit", "exit": ends the session at the prompt, or the script it is in.
CommandStatus QuitCommand(Console& console, CommandWords& words);

// The running lifetime, handed to every command.
class Console {
  public:
    Console(simpc::SimulatedPc& pc, vidsyn::LibraryState& library, std::ostream& out, bool json);

    simpc::SimulatedPc& pc() { return pc_; }
    // The library state the exported entries work on.
    vidsyn::LibraryState& library() { return library_; }
    std::ostream& out() { return out_; }
    // Whether the running command prints JSON.
    bool json() const { return json_ || command_json_; }

    // Prints a command's JSON object on one line. The run adds "command" (the command as
    // typed) in front of the command's own fields.
    void EmitJson(const nlohmann::ordered_json& object);
    // The command line being run, as typed (for messages).
    const std::string& current_command() const { return current_; }

    // Runs one command (name and words); prints an error for an unknown command. A command
    // whose service the library refused gives kFailed.
    CommandStatus Run(const CommandWords& command);
    // Runs commands in order; stops at the first kBadUsage, and at the first kFailed when
    // stop_on_failure is set. -> the tool's exit code (that of the first command not done).
    int RunAll(const std::vector<CommandWords>& commands);
    // Runs a script as its lines arrive: each line is run once it is read and the output is
    // flushed after it, so that another program can drive the console line by line. name
    // ("s.txt", "-") goes in front of error messages with the line number ("s.txt:5").
    // With prompt (a person at a terminal), "vidsyn> " is shown before each line, commands
    // are not echoed (the terminal shows what was typed), a command that is not understood is
    // reported and the session goes on, Ctrl-C drops the line being typed, and the session
    // ends at Ctrl-D or quit. Without it the script stops at the first command not
    // understood. -> exit code as RunAll.
    int RunScript(std::istream& in, const std::string& name, bool prompt);
    // Marks the running command as refused by the library (the output helpers call it).
    void NoteRefusal() { refused_ = true; }
    // Where the running command came from, for messages: "s.txt:5", or empty.
    const std::string& location() const { return location_; }

    // Nesting of `run` inside scripts, limited so that a script running itself ends.
    int script_depth = 0;
    // Whether a run stops at the first command that was refused or failed (--stop-on-failure).
    bool stop_on_failure = false;
    // Whether a single command of the command line is shown ("vidsyn> set ...") before its
    // output, as the commands of a chain or a script are (--echo).
    bool echo_single_command = false;
    // Set by quit: the running script or session ends after this command.
    bool quit_requested = false;
    // Whether the machine is a temporary copy of the bundled example (no --machine), which
    // goes when the program ends, and with it whatever the library wrote.
    bool temporary_machine = false;

  private:
    simpc::SimulatedPc& pc_;
    vidsyn::LibraryState& library_;
    std::ostream& out_;
    bool json_;
    bool command_json_ = false;
    bool refused_ = false;
    bool echo_ = true;
    std::string current_;
    std::string location_;
};

// --- Parsing helpers for commands.

// Splits command-line words at "+" words into commands; empty commands are dropped.
std::vector<CommandWords> SplitChain(const std::vector<std::string>& words);
// Reads a script: one command a line, "#" comments, blank lines skipped.
std::vector<CommandWords> ParseScript(std::istream& in);
// The words of one script line, its comment left out (none for a blank line).
CommandWords ParseScriptLine(std::string line);
// Parses a number written in decimal or with "0x" in hexadecimal; false when it is not one
// or does not fit in 32 bits.
bool ParseUnsigned(const std::string& text, std::uint32_t& value);
// Removes "--name VALUE" from words; false (and an error message) when the value is
// missing or not a number. *found tells whether it was there.
bool TakeNumberOption(Console& console, CommandWords& words, const std::string& name,
                      std::uint32_t& value, bool* found);
// Removes a "--name" flag from words; true when it was there.
bool TakeFlag(CommandWords& words, const std::string& name);
// A usage error for words that do not fit the running command's syntax (as the command table
// declares it): what does not fit, with the word probably meant, and the syntax.
CommandStatus SyntaxError(Console& console);
// Prints "vidsyn: [<file>:<line>: ]<command>: <message>" to standard error and gives
// kBadUsage; under --json the error is one JSON object (ErrorJson) on standard error.
CommandStatus UsageError(Console& console, const std::string& message);
// Prints "vidsyn: [<file>:<line>: ]<name>: <message>" for a command that could not do what was
// asked, or under --json one JSON object (ErrorJson), and gives kFailed.
CommandStatus CommandFailure(Console& console, const std::string& message);
// {"command": ..., "error": message, "file": ..., "line": ...}, file and line for a script's.
nlohmann::ordered_json ErrorJson(const Console& console, const std::string& message);

// Starts the lifetime on the machine of options and runs commands in it. -> exit code.
int RunConsoleLifetime(const ToolOptions& options, const std::vector<CommandWords>& commands);

// --- The console on the tool's command line (console_cli.cpp).

// Makes a console command's subcommand take every word after its name (up to the end, "+"
// words included) and run them in one lifetime.
void DefineConsoleCommand(CLI::App& command, ToolOptions& options, int* exit_code);
// The end of `vidsyn --help`: how console commands run, are joined and put in scripts.
std::string ConsoleHelpFooter();

}  // namespace vidsyn_tool
