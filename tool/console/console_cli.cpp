// The console on the tool's command line: every console command of the command table is a
// subcommand of the tool whose words (up to the end, "+" words included) go to the console;
// and the lifetime the console runs in.
#include <CLI/CLI.hpp>
#include <iostream>

#include "simpc/simulated_pc.h"
#include "tool/base/tool_context.h"
#include "tool/console/console.h"
#include "tool/machine/machine_session.h"
#include "vidsyn/vidsyn.h"

namespace vidsyn_tool {

std::string ConsoleHelpFooter() {
    return "Console commands run in one library lifetime: start-up on the machine, the "
           "driver's resources handed over, then the commands in order. Join several with a "
           "\"+\" word (vidsyn enable + set 1024x768x24 + zoom on + regs), or put them in a "
           "script, one a line (or joined by +) with # comments, and run it with: vidsyn run FILE "
           "(- for "
           "standard input). "
           "--json before the command prints one JSON object per command; after a command's "
           "name, for that command only.";
}

int RunConsoleLifetime(const ToolOptions& options, const std::vector<CommandWords>& commands) {
    auto session = MachineSession::Open(options, std::cerr);
    if (!session) return kExitNotFound;
    // The display driver hands its resources over before its first mode set; the selector
    // of the memory-mapped window is the one the simulated card answers to.
    DriverResources resources = {};
    resources.mmio_selector = session->pc().config().mmio_selector;
    VIDSYN(VIDSYN_SET_RESOURCES, 0, &resources);
    Console console(session->pc(), session->lib(), std::cout, options.json);
    console.stop_on_failure = options.stop_on_failure;
    console.echo_single_command = options.echo;
    console.temporary_machine = options.machine_dir.empty();
    return console.RunAll(commands);
}

void DefineConsoleCommand(CLI::App& command, ToolOptions& options, int* exit_code) {
    command.prefix_command();
    command.fallthrough(false);  // every word after the name is the console's
    command.callback([&command, &options, exit_code] {
        // A subcommand of the command line given under it ("monitor import") did the work.
        if (!command.get_subcommands().empty()) return;
        const std::string& name = command.get_name();
        const std::vector<std::string> remaining = command.remaining();
        std::vector<std::string> words{name};
        for (const auto& word : remaining) words.push_back(word);
        *exit_code = RunConsoleLifetime(options, SplitChain(words));
    });
}

}  // namespace vidsyn_tool
