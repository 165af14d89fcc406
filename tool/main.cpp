// The vidsyn command-line tool: runs the display-timing library against a simulated PC.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "tool/base/manual_page.h"
#include "tool/base/output_file.h"
#include "tool/base/tool_context.h"
#include "tool/base/word_suggestion.h"
#include "tool/console/command_list.h"
#include "tool/console/command_table.h"
#include "tool/shell_completion.h"

namespace {

// The words before the command that are the tool's own options (with --machine's value).
struct CommandLine {
    std::string command;      // the first other word; empty when there is none
    std::string help_topic;   // the word after "help": the command it asks about
    bool asks_help = false;   // -h, --help
    bool other_flag = false;  // an option the tool parses itself (--version, unknown ones)
    bool joined = false;      // a "+" word after the command
    bool json = false;        // --json anywhere: every error is one JSON object
    bool machine_without_folder = false;  // --machine as the last word, or "--machine="
    bool machine_empty = false;           // --machine followed by an empty word
    std::string machine;                  // the folder --machine names
};

CommandLine ReadCommandLine(int argc, char** argv) {
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        line.json = line.json || word == "--json";
        // After the command, --machine still names the folder (vidsyn modes --machine DIR).
        if (word == "--machine" && i + 1 >= argc) line.machine_without_folder = true;
        if (word == "--machine=") line.machine_without_folder = true;
        // An empty name would leave the tool on the example machine, or take DOS paths as
        // host files, as if no --machine were given.
        if (word == "--machine" && i + 1 < argc && argv[i + 1][0] == '\0')
            line.machine_empty = true;
        if (!line.command.empty()) {
            line.joined = line.joined || word == "+";
            if (line.command == "help" && line.help_topic.empty() && word[0] != '-')
                line.help_topic = word;
            continue;
        }
        if (word == "--machine") {
            if (++i < argc) line.machine = argv[i];
        } else if (word.rfind("--machine=", 0) == 0) {
            line.machine = word.substr(10);
        } else if (word == "--completion") {
            ++i;
            line.other_flag = true;
        } else if (word == "-h" || word == "--help") {
            line.asks_help = true;
        } else if (word == "--json" || word == "--stop-on-failure" || word == "--echo") {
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

// An error of the command line: "vidsyn: message" and the lines after it, or under --json
// one JSON object {"error": message, "details": [...]} on one line.
int Fail(const CommandLine& line, const std::string& message,
         const std::vector<std::string>& details = {}) {
    if (line.json) {
        nlohmann::ordered_json error{{"error", message}};
        if (!details.empty()) error["details"] = details;
        std::cerr << error.dump() << "\n";
    } else {
        std::cerr << "vidsyn: " << message << "\n";
        for (const std::string& detail : details) std::cerr << detail << "\n";
    }
    return vidsyn_tool::kExitUsage;
}

// The subcommand a command's words lead to ("timing import"), or nullptr.
const CLI::App* FindCommand(const CLI::App& app, const std::vector<std::string>& words) {
    const CLI::App* command = &app;
    for (const std::string& word : words) {
        const auto found = command->get_subcommands(
            [&word](const CLI::App* sub) { return sub->get_name() == word; });
        if (found.size() != 1) return command == &app ? nullptr : command;
        command = found[0];
    }
    return command == &app ? nullptr : command;
}

// Every option name of app and of its commands, for suggestions.
void OptionNames(const CLI::App& app, std::vector<std::string>& names) {
    for (const CLI::Option* option : app.get_options())
        for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
        OptionNames(*sub, names);
}

// A parse error of CLI11, with the option probably meant for each one it does not know.
std::vector<std::string> OptionSuggestions(const CLI::App& app, int argc, char** argv) {
    std::vector<std::string> known;
    OptionNames(app, known);
    std::vector<std::string> lines;
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        if (word == "+") break;
        if (word.rfind("--", 0) != 0 || word.size() <= 2) continue;
        word = word.substr(0, word.find('='));
        if (std::find(known.begin(), known.end(), word) != known.end()) continue;
        const std::string closest = vidsyn_tool::ClosestWord(word, known);
        lines.push_back("unknown option \"" + word + "\"" +
                        (closest.empty() ? "" : " (did you mean \"" + closest + "\"?)"));
    }
    return lines;
}

// A word after a command that has subcommands, which is none of them but reads as a slip of
// one or its beginning (timing gen, monitor imprt): the message that names the one meant.
// Empty when the word may be the command's own value (a mode such as 640,480,8 has digits).
std::string MistypedSubcommand(const CLI::App& app, const CommandLine& line, int argc,
                               char** argv) {
    const CLI::App* command = FindCommand(app, {line.command});
    if (command == nullptr) return "";
    std::vector<std::string> subcommands;
    for (const CLI::App* sub :
         command->get_subcommands([](const CLI::App* s) { return !s->get_group().empty(); }))
        subcommands.push_back(sub->get_name());
    if (subcommands.empty()) return "";
    int at = 1;
    while (at < argc && std::string(argv[at]) != line.command) ++at;
    std::string word;
    for (int i = at + 1; i < argc && word.empty(); ++i) {
        const std::string next = argv[i];
        if (next == "--machine") {
            ++i;
        } else if (next.rfind("-", 0) != 0) {
            word = next;
        }
    }
    if (word.empty() || word == "+" ||
        std::find(subcommands.begin(), subcommands.end(), word) != subcommands.end() ||
        std::any_of(word.begin(), word.end(), [](unsigned char c) { return std::isdigit(c); }))
        return "";
    std::string meant = vidsyn_tool::ClosestWord(word, subcommands);
    for (const std::string& sub : subcommands)
        if (meant.empty() && word.size() >= 2 && sub.rfind(word, 0) == 0) meant = sub;
    if (meant.empty()) return "";
    return "\"" + word + "\" is not a subcommand of " + line.command + " (did you mean \"" + meant +
           "\"?)";
}

// Answers a command line that names no command, asks for help by word, names a command that
// does not exist, or joins a command that is not the console's with "+". -> the exit code, or
// -1 when the line is for the parser.
int AnswerWithoutParsing(const CLI::App& app, const CommandLine& line, int argc, char** argv) {
    const std::vector<std::string> names = CommandNames(app);
    if (line.machine_without_folder)
        return Fail(line, "--machine needs the machine folder after it: --machine DIR");
    if (line.machine_empty)
        return Fail(line,
                    "--machine '' names no folder: give the machine folder (--machine DIR), "
                    "or leave --machine out to work on a temporary copy of the example "
                    "machine");
    if (line.command.empty()) {
        if (line.other_flag) {
            if (const auto unknown = OptionSuggestions(app, argc, argv); !unknown.empty())
                return Fail(line, unknown[0], {"vidsyn help lists the options and commands."});
        }
        if (line.asks_help || line.other_flag) return -1;
        std::string usage = "usage: vidsyn";
        for (const CLI::Option* option : app.get_options()) {
            // The options of --help's list, without those that only print something.
            if (option->get_group().empty() || option == app.get_help_ptr() ||
                option == app.get_version_ptr())
                continue;
            usage += " [" + option->get_name(false, true);
            if (option->get_expected_min() > 0) usage += " " + option->get_type_name();
            usage += "]";
        }
        usage += " COMMAND [WORDS...] [+ COMMAND ...]";
        if (line.json)
            return Fail(line, "no command given", {usage, "commands: " + NameList(names)});
        std::cout << usage << "\n"
                  << "commands: " << NameList(names) << "\n"
                  << "vidsyn help lists them with what each does; vidsyn help COMMAND shows "
                     "one; at a terminal, vidsyn alone opens the console.\n";
        return vidsyn_tool::kExitUsage;
    }
    if (line.command == "help") {
        if (line.help_topic.empty()) {
            std::cout << vidsyn_tool::CommandOverview(app);
            return vidsyn_tool::kExitOk;
        }
        std::vector<std::string> topic;
        for (int i = 1; i < argc; ++i) {
            const std::string word = argv[i];
            if (!topic.empty() || word == line.help_topic) {
                if (word.rfind("-", 0) == 0) break;
                topic.push_back(word);
            }
        }
        if (const CLI::App* command = FindCommand(app, topic)) {
            // The usage line names the command as it is typed: "vidsyn timing generate".
            std::string parents = "vidsyn";
            for (std::size_t i = 0; i + 1 < topic.size(); ++i) parents += " " + topic[i];
            std::cout << command->help(parents);
            return vidsyn_tool::kExitOk;
        }
        // The prompt's own words (help, quit) are no commands of the command line.
        if (const auto* word = vidsyn_tool::FindConsoleCommand(line.help_topic)) {
            std::cout << word->summary << "\nUsage (at the vidsyn run - prompt): " << word->usage
                      << "\n";
            return vidsyn_tool::kExitOk;
        }
        return Fail(line,
                    "\"" + line.help_topic + "\" is not a command" +
                        vidsyn_tool::DidYouMean(line.help_topic, names),
                    {"commands: " + NameList(names)});
    }
    bool known = false;
    for (const std::string& name : names) known = known || name == line.command;
    if (known)
        if (const std::string slip = MistypedSubcommand(app, line, argc, argv); !slip.empty())
            return Fail(line, slip, {"vidsyn help " + line.command + " lists its subcommands."});
    std::vector<std::string> words = names;  // the words a mistyped command may have meant
    words.push_back("help");
    if (!known)
        return Fail(line,
                    "\"" + line.command + "\" is not a command" +
                        vidsyn_tool::DidYouMean(line.command, words),
                    {"commands: " + NameList(names)});
    if (line.joined && vidsyn_tool::FindConsoleCommand(line.command) == nullptr)
        return Fail(line, line.command +
                              " is not a console command, so it cannot be joined with others "
                              "by \"+\"");
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vidsyn_tool;
    // The version alone is answered before the command tree is built: as the parser would
    // answer it, at the cost of a program that only prints.
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::cout << "vidsyn " VIDSYN_PROJECT_VERSION "\n";
        return kExitOk;
    }
    // Every file the program writes (the machine's, the user's outputs, the lock) reports a
    // write past the file size limit as a failed write, not by ending the program.
    FailWritesPastFileSizeLimit();
    CLI::App app{"vidsyn - run the display-timing library against a simulated PC", "vidsyn"};
    app.formatter(ToolHelpFormatter());
    app.require_subcommand(1);
    app.set_version_flag("--version", "vidsyn " VIDSYN_PROJECT_VERSION);
    // The build writes the manual page with this; it is not part of the user's help.
    app.add_flag_callback("--manual-page",
                          [&app] {
                              WriteManualPage(app, "vidsyn", VIDSYN_PROJECT_VERSION, std::cout,
                                              ToolManualPageText());
                              throw CLI::Success();
                          })
        ->group("");
    // And the guide's page of commands with this.
    app.add_flag_callback("--command-list",
                          [&app] {
                              WriteCommandList(app, std::cout);
                              throw CLI::Success();
                          })
        ->group("");
    // And the shells' completion scripts with this.
    app.add_option_function<std::string>("--completion",
                                         [&app](const std::string& shell) {
                                             if (!WriteShellCompletion(app, shell, std::cout))
                                                 throw CLI::ValidationError("--completion",
                                                                            "takes bash or zsh");
                                             throw CLI::Success();
                                         })
        ->group("");
    // Global options are taken after the subcommand too: "vidsyn machine --json".
    app.fallthrough();
    ToolOptions options;
    app.add_option("--machine", options.machine_dir,
                   "machine folder of the simulated PC (drives C/, D/, ..., machine.ini)")
        ->type_name("DIR");
    app.add_flag("--json", options.json, "print results as JSON");
    app.add_flag("--stop-on-failure", options.stop_on_failure,
                 "end a chain or script at the first command the library refuses");
    app.add_flag("--echo", options.echo,
                 "show a single command before its output, as a chain's and a script's are");
    int exit_code = kExitOk;
    AddToolCommands(app, options, &exit_code);
    // The shells' completion asks what may come next: vidsyn --complete WORDS... (the words
    // after the program's name, the last one as typed so far).
    if (argc >= 2 && std::string(argv[1]) == "--complete") {
        for (const std::string& word :
             CompleteWords(app, std::vector<std::string>(argv + 2, argv + argc)))
            std::cout << word << "\n";
        return kExitOk;
    }
    CommandLine line = ReadCommandLine(argc, argv);
    // At a terminal the tool alone is the console, as `vidsyn run -` is, and says how to get
    // help and how to leave.
    std::vector<char*> words(argv, argv + argc);
    std::string run = "run", standard_input = "-";
    if (line.command.empty() && !line.asks_help && !line.other_flag &&
        !line.machine_without_folder && ::isatty(STDIN_FILENO) != 0) {
        std::cout << "vidsyn " VIDSYN_PROJECT_VERSION " console on "
                  << (line.machine.empty() ? "a temporary copy of the example machine"
                                           : line.machine)
                  << ": \"help\" lists the commands, \"quit\" or Ctrl-D leaves.\n";
        words.push_back(run.data());
        words.push_back(standard_input.data());
        argc = static_cast<int>(words.size());
        argv = words.data();
        line = ReadCommandLine(argc, argv);
    }
    if (const int answered = AnswerWithoutParsing(app, line, argc, argv); answered >= 0)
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
        // An option the tool does not know is named with the one probably meant, in place of
        // CLI11's "not expected".
        std::vector<std::string> details = OptionSuggestions(app, argc, argv);
        std::string message = e.what();
        if (!details.empty()) {
            message = details.front();
            details.erase(details.begin());
        }
        if (!line.command.empty())
            details.push_back("vidsyn help " + line.command + " shows its syntax.");
        return Fail(line, message, details);
    }
    return exit_code;
}
