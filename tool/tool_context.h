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
};

// Exit codes of the tool.
constexpr int kExitOk = 0;
constexpr int kExitNotFound = 1;  // refused or failed: nothing found, a write failed, the
                                  // library refused, or errors were reported
constexpr int kExitUsage = 2;

// Each group of commands registers its subcommands on the application. A subcommand's
// callback stores its exit code in *exit_code.
void RegisterProfileCommands(CLI::App& app, ToolOptions& options, int* exit_code);
void RegisterModesCommands(CLI::App& app, ToolOptions& options, int* exit_code);
void RegisterTimingCommands(CLI::App& app, ToolOptions& options, int* exit_code);
void RegisterCheckCommand(CLI::App& app, ToolOptions& options, int* exit_code);
void RegisterProgramCommands(CLI::App& app, ToolOptions& options, int* exit_code);
// The console commands (console.h), each a subcommand that starts a library lifetime.
void RegisterConsoleCommands(CLI::App& app, ToolOptions& options, int* exit_code);
// "machine": shows the machine folder; registered before "machine restart".
void RegisterMachineCommands(CLI::App& app, ToolOptions& options, int* exit_code);
// "machine restart": adds itself to the "machine" command, making it when it is not there.
void RegisterRestartCommand(CLI::App& app, ToolOptions& options, int* exit_code);

}  // namespace vidsyn_tool
