// What every command of the vidsyn tool shares: the global options and where output goes.
#pragma once

#include <iosfwd>
#include <string>

namespace CLI {
class App;
}

namespace vidsyn_tool {

struct ToolOptions {
    std::string machine_dir;       // --machine; empty: none given
    bool json = false;             // --json
    bool stop_on_failure = false;  // --stop-on-failure: a chain or script ends at a refusal
    bool echo = false;             // --echo: a single command is shown before its output too
};

// Exit codes of the tool.
constexpr int kExitOk = 0;
constexpr int kExitNotFound = 1;  // refused or failed: nothing found, a write failed, the
                                  // library refused, or errors were reported
constexpr int kExitUsage = 2;

// Prints an error of a command-line command: "vidsyn: message" on standard error, or under
// --json one JSON object {"error": message} on one line.
void PrintToolError(const ToolOptions& options, const std::string& message);

// The definitions of the command-line commands, which the command table (command_table.cpp)
// names: each gives its CLI11 subcommand its options and a callback that stores the
// command's exit code in *exit_code.
void DefineProfileCommand(CLI::App& profile, ToolOptions& options, int* exit_code);
void DefineProfileGetCommand(CLI::App& get, ToolOptions& options, int* exit_code);
void DefineProfilePutCommand(CLI::App& put, ToolOptions& options, int* exit_code);
void DefineModesCommand(CLI::App& modes, ToolOptions& options, int* exit_code);
void DefineTimingCommand(CLI::App& timing, ToolOptions& options, int* exit_code);
void DefineTimingImportCommand(CLI::App& import, ToolOptions& options, int* exit_code);
void DefineTimingGenerateCommand(CLI::App& generate, ToolOptions& options, int* exit_code);
void DefineCheckCommand(CLI::App& check, ToolOptions& options, int* exit_code);
void DefineProgramCommand(CLI::App& program, ToolOptions& options, int* exit_code);
// "machine" shows the machine folder; with a subcommand ("machine restart") it leaves the
// work to it.
void DefineMachineCommand(CLI::App& machine, ToolOptions& options, int* exit_code);
void DefineRestartCommand(CLI::App& restart, ToolOptions& options, int* exit_code);
void DefineMachineNewCommand(CLI::App& command, ToolOptions& options, int* exit_code);
// "monitor import EDID": a subcommand of the console command monitor (tool/exchange).
void DefineMonitorImportCommand(CLI::App& import, ToolOptions& options, int* exit_code);
// "monitor export FILE" (tool/exchange).
void DefineMonitorExportCommand(CLI::App& command, ToolOptions& options, int* exit_code);
// "monitor edit IN ... -o OUT" (tool/exchange).
void DefineMonitorEditCommand(CLI::App& command, ToolOptions& options, int* exit_code);
// "monitor preset NAME" (tool/exchange).
void DefineMonitorPresetCommand(CLI::App& command, ToolOptions& options, int* exit_code);

}  // namespace vidsyn_tool
