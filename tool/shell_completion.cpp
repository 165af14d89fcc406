// Completion scripts for bash and zsh, from the tool's commands.
#include "tool/shell_completion.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <ostream>
#include <vector>

#include "tool/console/command_table.h"

namespace vidsyn_tool {

namespace {

bool Shown(const CLI::App* sub) {
    return !sub->get_group().empty();
}

bool IsOption(const std::string& word) {
    return word.size() > 1 && word[0] == '-';
}

// Where a value of this name is a path: FILE and EDID name files, DIR a folder.
const char* PathKind(const std::string& name) {
    if (name == "FILE" || name == "EDID") return kCompleteFiles;
    if (name == "DIR") return kCompleteFolders;
    return nullptr;
}

void AddOnce(std::vector<std::string>& list, const std::string& word) {
    if (std::find(list.begin(), list.end(), word) == list.end()) list.push_back(word);
}

bool Given(const std::vector<std::string>& words, const CLI::Option& option) {
    for (const std::string& name : option.get_lnames())
        if (std::find(words.begin(), words.end(), "--" + name) != words.end()) return true;
    return false;
}

// The shown options of command that are not among words yet.
void AddOptions(const CLI::App& command, const std::vector<std::string>& words,
                std::vector<std::string>& offered) {
    for (const CLI::Option* option : command.get_options()) {
        if (option->get_group().empty() || option->get_positional() || Given(words, *option))
            continue;
        AddOnce(offered, "--" + option->get_lnames().front());
    }
}

const CLI::App* Sub(const CLI::App& command, const std::string& name) {
    for (const CLI::App* sub : command.get_subcommands(Shown))
        if (sub->get_name() == name) return sub;
    return nullptr;
}

// What may follow a command of the command line (its words read by CLI11) after its words.
std::vector<std::string> AfterLineCommand(const CLI::App& command,
                                          const std::vector<std::string>& words) {
    std::vector<std::string> offered;
    // An option's value comes after it.
    if (!words.empty() && IsOption(words.back()))
        if (const CLI::Option* option = command.get_option_no_throw(words.back());
            option != nullptr && option->get_expected_min() > 0) {
            if (const char* kind = PathKind(option->get_type_name())) offered.push_back(kind);
            return offered;
        }
    std::size_t positionals = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (!IsOption(words[i])) {
            ++positionals;
            continue;
        }
        const CLI::Option* option = command.get_option_no_throw(words[i]);
        if (option != nullptr && option->get_expected_min() > 0) ++i;
    }
    if (positionals == 0)
        for (const CLI::App* sub : command.get_subcommands(Shown))
            offered.push_back(sub->get_name());
    AddOptions(command, words, offered);
    std::size_t index = 0;
    for (const CLI::Option* option : command.get_options()) {
        if (!option->get_positional()) continue;
        if (index++ != positionals) continue;
        if (const char* kind = PathKind(option->get_name())) offered.push_back(kind);
    }
    return offered;
}

// What may follow a console command after its words, as its syntax in the table says.
std::vector<std::string> AfterConsoleCommand(const ToolCommand& command,
                                             const std::vector<std::string>& words) {
    std::vector<std::string> offered = NextWords(command, words);
    const std::string value = NextValue(command, words);
    if (const char* kind = PathKind(value)) offered.push_back(kind);
    if (!value.empty()) return offered;
    if (std::find(words.begin(), words.end(), "--json") == words.end()) offered.push_back("--json");
    offered.push_back("+");
    return offered;
}

std::vector<std::string> ConsoleCommandsOfTheLine() {
    std::vector<std::string> names;
    for (const ToolCommand& command : ToolCommands())
        if (command.places == CommandPlaces::kCommandLineAndConsole)
            names.emplace_back(command.name);
    return names;
}

}  // namespace

std::vector<std::string> CompleteWords(const CLI::App& app, const std::vector<std::string>& words) {
    std::vector<std::string> before(words.begin(), words.empty() ? words.end() : words.end() - 1);
    if (!before.empty() && before.back() == "--machine") return {kCompleteFolders};
    // After a "+" comes a new console command; before the first, the global options.
    std::size_t start = 0;
    bool joined = false;
    for (std::size_t i = 0; i < before.size(); ++i)
        if (before[i] == "+") {
            start = i + 1;
            joined = true;
        }
    if (!joined)
        while (start < before.size() && IsOption(before[start]))
            start += before[start] == "--machine" ? 2 : 1;
    if (start >= before.size()) {
        if (joined) return ConsoleCommandsOfTheLine();
        std::vector<std::string> offered;
        AddOptions(app, before, offered);
        offered.push_back("help");
        for (const CLI::App* sub : app.get_subcommands(Shown)) offered.push_back(sub->get_name());
        return offered;
    }
    const std::string& name = before[start];
    std::vector<std::string> rest(before.begin() + static_cast<std::ptrdiff_t>(start) + 1,
                                  before.end());
    // help takes a command's words.
    if (name == "help" && !joined) {
        const CLI::App* command = &app;
        for (const std::string& word : rest) {
            command = Sub(*command, word);
            if (command == nullptr) return {};
        }
        std::vector<std::string> offered;
        for (const CLI::App* sub : command->get_subcommands(Shown))
            offered.push_back(sub->get_name());
        return offered;
    }
    const CLI::App* command = Sub(app, name);
    if (command == nullptr) return {};
    const ToolCommand* console = FindConsoleCommand(name);
    // A console command's words are its syntax's, unless they name a subcommand of the command
    // line under it (monitor import).
    if (console != nullptr && (rest.empty() || Sub(*command, rest.front()) == nullptr)) {
        std::vector<std::string> offered = AfterConsoleCommand(*console, rest);
        if (rest.empty() && !joined)
            for (const CLI::App* sub : command->get_subcommands(Shown))
                offered.insert(offered.begin(), sub->get_name());
        return offered;
    }
    while (!rest.empty())
        if (const CLI::App* sub = Sub(*command, rest.front())) {
            command = sub;
            rest.erase(rest.begin());
        } else {
            break;
        }
    std::vector<std::string> offered = AfterLineCommand(*command, rest);
    // The global options may follow the command too, where no option's value is awaited.
    const CLI::Option* last = rest.empty() || !IsOption(rest.back())
                                  ? nullptr
                                  : command->get_option_no_throw(rest.back());
    const bool awaits_value = last != nullptr && last->get_expected_min() > 0;
    if (!awaits_value && std::find(before.begin(), before.end(), "--machine") == before.end())
        offered.push_back("--machine");
    return offered;
}

bool WriteShellCompletion(const CLI::App& app, const std::string& shell, std::ostream& out) {
    (void)app;
    if (shell == "bash") {
        out << "# bash completion of vidsyn; written by vidsyn --completion bash. At a Tab it "
               "asks\n"
               "# the program being completed what may come next: words, and <files> or\n"
               "# <folders> where a path may come.\n"
               "_vidsyn() {\n"
               "    local cur=${COMP_WORDS[COMP_CWORD]} program=${COMP_WORDS[0]} word\n"
               "    local files=0 folders=0\n"
               "    local -a offered=()\n"
               "    program=${program/#\\~/$HOME}\n"
               "    while IFS= read -r word; do\n"
               "        case $word in\n"
               "            \"<files>\") files=1 ;;\n"
               "            \"<folders>\") folders=1 ;;\n"
               "            ?*) offered+=(\"$word\") ;;\n"
               "        esac\n"
               "    done < <(\"$program\" --complete \"${COMP_WORDS[@]:1:COMP_CWORD}\" "
               "2>/dev/null)\n"
               "    COMPREPLY=()\n"
               "    ((${#offered[@]})) && mapfile -t COMPREPLY < <(compgen -W \"${offered[*]}\" -- "
               "\"$cur\")\n"
               "    if ((files || folders)); then\n"
               "        compopt -o filenames 2>/dev/null\n"
               "        local kind=-f\n"
               "        ((files)) || kind=-d\n"
               "        mapfile -t -O ${#COMPREPLY[@]} COMPREPLY < <(compgen $kind -- \"$cur\")\n"
               "    fi\n"
               "}\n"
               "complete -F _vidsyn vidsyn\n";
        return true;
    }
    if (shell != "zsh") return false;
    out << "#compdef vidsyn\n"
           "# zsh completion of vidsyn; written by vidsyn --completion zsh. At a Tab it asks the\n"
           "# program being completed what may come next: words, and <files> or <folders> where\n"
           "# a path may come.\n"
           "local program=${words[1]/#\\~/$HOME} word files=0 folders=0\n"
           "local -a offered\n"
           "for word in \"${(@f)$(\"$program\" --complete \"${(@)words[2,CURRENT]}\" "
           "2>/dev/null)}\"; do\n"
           "    case $word in\n"
           "        \"<files>\") files=1 ;;\n"
           "        \"<folders>\") folders=1 ;;\n"
           "        ?*) offered+=(\"$word\") ;;\n"
           "    esac\n"
           "done\n"
           "((${#offered})) && compadd -- \"${offered[@]}\"\n"
           "((files)) && _files\n"
           "((folders)) && _files -/\n"
           "return 0\n";
    return true;
}

}  // namespace vidsyn_tool
