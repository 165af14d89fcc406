// The vidsyn command-line tool: runs the display-timing library against a simulated PC.
#include <CLI/CLI.hpp>
#include <iostream>
#include <string>
#include <vector>

#include "tool/base/tool_context.h"
#include "tool/base/word_suggestion.h"
#include "tool/console/command_table.h"
#include "tool/manual_page.h"

namespace {

// The words before the command that are the tool's own options (with --machine's value).
struct CommandLine {
    std::string command;      // the first other word; empty when there is none
    bool asks_help = false;   // -h, --help
    bool other_flag = false;  // an option the tool parses itself (--version, unknown ones)
    bool joined = false;      // a "+" word after the command
};

CommandLine ReadCommandLine(int argc, char** argv) {
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (!line.command.empty()) {
            line.joined = line.joined || word == "+";
            continue;
        }
        if (word == "--machine") {
            ++i;
        } else if (word == "-h" || word == "--help") {
            line.asks_help = true;
        } else if (word.rfind("--machine=", 0) == 0 || word == "--json" ||
                   word == "--stop-on-failure") {
        } else if (word.rfind("-", 0) == 0) {
            line.other_flag = true;
        } else {
            line.command = word;
        }
    }
    return line;
}

std::vector<std::string> CommandNames(const CLI::App& app) {
    std::vector<std::string> names;
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
        names.push_back(sub->get_name());
    return names;
}

std::string NameList(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "" : " ") + name;
    return list;
}

// Answers a command line that names no command, asks for help by word, names a command that
// does not exist, or joins a command that is not the console's with "+". -> the exit code, or
// -1 when the line is for the parser.
int AnswerWithoutParsing(const CLI::App& app, const CommandLine& line) {
    const std::vector<std::string> names = CommandNames(app);
    if (line.command.empty()) {
        if (line.asks_help || line.other_flag) return -1;
        std::cout << "usage: vidsyn [--machine DIR] [--json] [--stop-on-failure] COMMAND "
                     "[WORDS...] [+ COMMAND ...]\n"
                  << "commands: " << NameList(names) << "\n"
                  << "vidsyn help lists them with what each does.\n";
        return vidsyn_tool::kExitUsage;
    }
    if (line.command == "help") {
        std::cout << app.help();
        return vidsyn_tool::kExitOk;
    }
    bool known = false;
    for (const std::string& name : names) known = known || name == line.command;
    if (!known) {
        std::cerr << "vidsyn: \"" << line.command << "\" is not a command"
                  << vidsyn_tool::DidYouMean(line.command, names) << "\n"
                  << "commands: " << NameList(names) << "\n";
        return vidsyn_tool::kExitUsage;
    }
    if (line.joined && vidsyn_tool::FindConsoleCommand(line.command) == nullptr) {
        std::cerr << "vidsyn: " << line.command
                  << " is not a console command, so it cannot be joined with others by \"+\"\n";
        return vidsyn_tool::kExitUsage;
    }
    return -1;
}

}  // namespace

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
    AddToolCommands(app, options, &exit_code);
    if (const int answered = AnswerWithoutParsing(app, ReadCommandLine(argc, argv)); answered >= 0)
        return answered;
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
