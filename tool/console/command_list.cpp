// The overview of the commands and the guide's page of them, both from the command table.
#include "tool/console/command_list.h"

#include <CLI/CLI.hpp>
#include <ostream>
#include <sstream>
#include <string_view>
#include <vector>

#include "tool/console/command_table.h"

namespace vidsyn_tool {

namespace {

// The subcommand the words of path lead to ("timing import": timing, then its import), or
// nullptr for a word of the console session, which is no command of the command line.
const CLI::App* FindPath(const CLI::App& app, const std::string& path) {
    const CLI::App* command = &app;
    std::istringstream words{path};
    for (std::string word; command != nullptr && words >> word;) {
        const auto found = command->get_subcommands(
            [&word](const CLI::App* sub) { return sub->get_name() == word; });
        command = found.size() == 1 ? found[0] : nullptr;
    }
    return command;
}

bool Shown(const CLI::Option* option) {
    return !option->get_group().empty();
}

// An option's value as the user types it: CLI11's "TEXT:{monitor,tv}" of a choice is
// "monitor|tv".
std::string ValueWords(const CLI::Option& option) {
    std::string type = option.get_type_name();
    const std::size_t open = type.find(":{");
    if (open == std::string::npos || type.back() != '}') return type;
    type = type.substr(open + 2, type.size() - open - 3);
    for (char& c : type)
        if (c == ',') c = '|';
    return type;
}

// "--default TEXT", "FILE", "W H HZ" (a positional of several words shows its words).
std::string OptionWords(const CLI::Option& option) {
    if (option.get_positional())
        return option.get_expected_min() > 1 ? option.get_type_name() : option.get_name();
    std::string words = option.get_name(false, true);
    if (option.get_expected_min() > 0 && !option.get_type_name().empty())
        words += " " + ValueWords(option);
    return words;
}

std::vector<const CLI::Option*> OwnOptions(const CLI::App& command) {
    return command.get_options([&command](const CLI::Option* option) {
        return Shown(option) && option != command.get_help_ptr();
    });
}

// The global options of app, as the overview and the page show them: those of --help's list
// without --help itself.
std::vector<const CLI::Option*> GlobalOptions(const CLI::App& app) {
    return app.get_options([&app](const CLI::Option* option) {
        return Shown(option) && option != app.get_help_ptr();
    });
}

std::string Padded(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text + " ";
}

// The Markdown anchor of a heading: lower case, punctuation left out, blanks as hyphens.
std::string Anchor(std::string_view heading) {
    std::string anchor;
    for (char c : heading) {
        if (c == ' ')
            anchor += '-';
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')
            anchor += c;
        else if (c >= 'A' && c <= 'Z')
            anchor += static_cast<char>(c - 'A' + 'a');
    }
    return anchor;
}

}  // namespace

std::string CommandSyntax(const CLI::App& app, const std::string& path) {
    if (const ToolCommand* row = FindConsoleCommand(path); row != nullptr && !row->usage.empty())
        return std::string(row->usage);
    const CLI::App* command = FindPath(app, path);
    std::string syntax = path;
    if (command == nullptr) return syntax;
    // Positionals first, as the command is typed, then the options.
    for (const bool positional : {true, false})
        for (const CLI::Option* option : OwnOptions(*command)) {
            if (option->get_positional() != positional) continue;
            const std::string words = OptionWords(*option);
            syntax += " " + (option->get_required() ? words : "[" + words + "]");
        }
    return syntax;
}

std::string CommandOverview(const CLI::App& app) {
    std::ostringstream out;
    out << app.get_description() << "\n\n"
        << "Usage: vidsyn [OPTIONS] COMMAND [WORDS...] [+ COMMAND ...]\n"
        << "       vidsyn                  at a terminal: the console, a prompt for commands\n";
    constexpr std::size_t kNameWidth = 17;
    for (std::string_view title : CommandGroupTitles()) {
        out << "\n" << title << ":\n";
        for (const ToolCommand* row : CommandsOfGroup(title))
            out << "  " << Padded(std::string(row->name), kNameWidth) << row->summary << "\n";
    }
    out << "\nOptions:\n";
    for (const CLI::Option* option : GlobalOptions(app))
        out << "  " << Padded(OptionWords(*option), kNameWidth) << option->get_description()
            << "\n";
    out << "\nvidsyn help COMMAND (or vidsyn COMMAND --help) shows a command's syntax and "
           "options; man vidsyn describes them all.\n";
    return out.str();
}

void WriteCommandList(const CLI::App& app, std::ostream& out) {
    out << "# The command list\n\n"
        << "Every command of `vidsyn`, group by group, as `vidsyn help` lists them; `vidsyn "
           "help COMMAND`\nshows one with its syntax and options. The guide's other pages "
           "say what the commands do\nand print. This page is written by `vidsyn "
           "--command-list` from the tool's command table.\n\n"
        << "Contents:\n\n- [Options of every command](#options-of-every-command)\n";
    for (std::string_view title : CommandGroupTitles())
        out << "- [" << title << "](#" << Anchor(title) << ")\n";
    out << "\n## Options of every command\n\n"
        << "They stand before the command, or after it for the commands that are not the "
           "console's.\n\n";
    for (const CLI::Option* option : GlobalOptions(app))
        if (option != app.get_version_ptr())
            out << "- `" << OptionWords(*option) << "`: " << option->get_description() << "\n";
    for (std::string_view title : CommandGroupTitles()) {
        out << "\n## " << title << "\n\n";
        for (const ToolCommand* row : CommandsOfGroup(title)) {
            const std::string name(row->name);
            out << "- `" << CommandSyntax(app, name) << "`: " << row->summary << "\n";
            if (FindConsoleCommand(name) != nullptr) {
                for (const auto& [option, help] : ConsoleOptions(*row))
                    out << "  - `" << option << "`: " << help << "\n";
                continue;
            }
            const CLI::App* command = FindPath(app, name);
            if (command == nullptr) continue;
            for (const CLI::Option* option : OwnOptions(*command))
                out << "  - `" << OptionWords(*option) << "`: " << option->get_description()
                    << "\n";
        }
    }
}

}  // namespace vidsyn_tool
