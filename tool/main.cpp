// The vidsyn command-line tool: runs the display-timing library against a simulated PC.
#include <CLI/CLI.hpp>
#include <iostream>

#include "tool/manual_page.h"
#include "tool/tool_context.h"

int main(int argc, char** argv) {
    using namespace vidsyn_tool;
    CLI::App app{"vidsyn - run the display-timing library against a simulated PC"};
    app.require_subcommand(1);
    app.set_version_flag("--version", "vidsyn " VIDSYN_PROJECT_VERSION);
    // The build writes the manual page with this; it is not part of the user's help.
    app.add_flag_callback("--manual-page",
                          [&app] {
                              WriteManualPage(app, "vidsyn", VIDSYN_PROJECT_VERSION, std::cout);
                              throw CLI::Success();
                          })
        ->group("");
    // Global options are taken after the subcommand too: "vidsyn machine --json".
    app.fallthrough();
    ToolOptions options;
    app.add_option("--machine", options.machine_dir,
                   "machine folder of the simulated PC (drives C/, D/, ..., machine.ini)");
    app.add_flag("--json", options.json, "print results as JSON");
    app.add_flag("--stop-on-failure", options.stop_on_failure,
                 "end a chain or script at the first command the library refuses (otherwise "
                 "the run goes on; its exit status is that of the first command not done)");
    int exit_code = kExitOk;
    RegisterProfileCommands(app, options, &exit_code);
    RegisterModesCommands(app, options, &exit_code);
    RegisterTimingCommands(app, options, &exit_code);
    RegisterCheckCommand(app, options, &exit_code);
    RegisterProgramCommands(app, options, &exit_code);
    RegisterConsoleCommands(app, options, &exit_code);
    RegisterMachineCommands(app, options, &exit_code);
    RegisterRestartCommand(app, options, &exit_code);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::Success& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << "vidsyn: " << e.what() << "\n";
        return kExitUsage;
    }
    return exit_code;
}
