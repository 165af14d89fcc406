// Completion scripts for bash and zsh, from the tool's commands.
#include "tool/shell_completion.h"

#include <CLI/CLI.hpp>
#include <ostream>
#include <vector>

#include "tool/console/command_table.h"

namespace vidsyn_tool {

namespace {

// A command's path ("timing import") and the words that may follow it.
struct CompletionEntry {
    std::string path;
    std::vector<std::string> words;
};

bool Shown(const CLI::App* sub) {
    return !sub->get_group().empty();
}

void AddOptions(const CLI::App& command, std::vector<std::string>& words) {
    for (const CLI::Option* option : command.get_options()) {
        if (option->get_group().empty()) continue;
        for (const std::string& name : option->get_lnames()) words.push_back("--" + name);
    }
}

void Collect(const CLI::App& command, const std::string& path,
             std::vector<CompletionEntry>& entries) {
    CompletionEntry entry{path, {}};
    const ToolCommand* console =
        path.find(' ') == std::string::npos ? FindConsoleCommand(path) : nullptr;
    for (const CLI::App* sub : command.get_subcommands(Shown))
        entry.words.push_back(sub->get_name());
    if (console != nullptr) {
        for (const std::string& word : SyntaxWords(*console)) entry.words.push_back(word);
        entry.words.push_back("--json");
        entry.words.push_back("+");
    } else {
        AddOptions(command, entry.words);
    }
    entries.push_back(entry);
    for (const CLI::App* sub : command.get_subcommands(Shown))
        Collect(*sub, path + " " + sub->get_name(), entries);
}

std::string Join(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
    return text;
}

std::vector<std::string> TopWords(const CLI::App& app) {
    std::vector<std::string> words;
    AddOptions(app, words);
    words.push_back("help");
    for (const CLI::App* sub : app.get_subcommands(Shown)) words.push_back(sub->get_name());
    return words;
}

}  // namespace

bool WriteShellCompletion(const CLI::App& app, const std::string& shell, std::ostream& out) {
    if (shell != "bash" && shell != "zsh") return false;
    std::vector<CompletionEntry> entries;
    for (const CLI::App* sub : app.get_subcommands(Shown)) Collect(*sub, sub->get_name(), entries);
    const std::string top = Join(TopWords(app));
    std::string commands;
    for (const CLI::App* sub : app.get_subcommands(Shown))
        if (FindConsoleCommand(sub->get_name()))
            commands += (commands.empty() ? "" : " ") + sub->get_name();
    // The command being given is the words after the options (and after the last "+"): its
    // path is the first word, and each following word that names one of its subcommands.
    if (shell == "bash") {
        out << "# bash completion of vidsyn; written by vidsyn --completion bash\n"
               "_vidsyn() {\n"
               "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
               "    local path=\"\" i word\n"
               "    if [[ $prev == --machine ]]; then\n"
               "        COMPREPLY=($(compgen -d -- \"$cur\")); return\n"
               "    fi\n"
               "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
               "        word=${COMP_WORDS[i]}\n"
               "        case $word in\n"
               "            +) path=+ ;;\n"
               "            --machine) ((i++)) ;;\n"
               "            -*) ;;\n"
               "            *) case \"$path $word\" in\n";
        for (const CompletionEntry& entry : entries)
            if (entry.path.find(' ') != std::string::npos)
                out << "                   \"" << entry.path << "\") path=\"" << entry.path
                    << "\" ;;\n";
        out << "                   *) [[ -z $path || $path == + ]] && path=$word ;;\n"
               "               esac ;;\n"
               "        esac\n"
               "    done\n"
               "    local words\n"
               "    case $path in\n"
               "        \"\") words=\""
            << top << "\" ;;\n";
        for (const CompletionEntry& entry : entries)
            out << "        \"" << entry.path << "\") words=\"" << Join(entry.words) << "\" ;;\n";
        out << "        *) words=\"" << commands
            << "\" ;;\n"
               "    esac\n"
               "    COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))\n"
               "}\n"
               "complete -F _vidsyn vidsyn\n";
        return true;
    }
    out << "#compdef vidsyn\n"
           "# zsh completion of vidsyn; written by vidsyn --completion zsh\n"
           "local path_=\"\" i word\n"
           "if [[ ${words[CURRENT-1]} == --machine ]]; then\n"
           "    _files -/; return\n"
           "fi\n"
           "for ((i = 2; i < CURRENT; i++)); do\n"
           "    word=${words[i]}\n"
           "    case $word in\n"
           "        +) path_=+ ;;\n"
           "        --machine) ((i++)) ;;\n"
           "        -*) ;;\n"
           "        *) case \"$path_ $word\" in\n";
    for (const CompletionEntry& entry : entries)
        if (entry.path.find(' ') != std::string::npos)
            out << "               \"" << entry.path << "\") path_=\"" << entry.path << "\" ;;\n";
    out << "               *) [[ -z $path_ || $path_ == + ]] && path_=$word ;;\n"
           "           esac ;;\n"
           "    esac\n"
           "done\n"
           "case $path_ in\n"
           "    \"\") compadd -- "
        << top << " ;;\n";
    for (const CompletionEntry& entry : entries)
        out << "    \"" << entry.path << "\") compadd -- " << Join(entry.words) << " ;;\n";
    out << "    *) compadd -- " << commands
        << " ;;\n"
           "esac\n";
    return true;
}

}  // namespace vidsyn_tool
